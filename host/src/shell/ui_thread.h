#pragma once

#include <functional>

namespace vintral::shell {

// Runs `work` on the UI thread: at once when called there, otherwise from the main loop.
void run_on_ui_thread(std::function<void()> work);
bool on_ui_thread();

}  // namespace vintral::shell
