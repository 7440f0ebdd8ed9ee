#pragma once

#include <functional>

namespace vintral {

// Work to do when the page is replaced (reloaded, or its web process restarted): the sessions it
// opened have no view any more. Subsystems register at start, before the window exists.
void add_page_reset_handler(std::function<void()> handler);

// Runs every registered handler on a worker, so slow goodbyes never hold the UI thread.
void reset_page_sessions();

}  // namespace vintral
