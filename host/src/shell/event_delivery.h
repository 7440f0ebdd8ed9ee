#pragma once

#include <cstdint>
#include <string>

#include <webkit2/webkit2.h>

namespace vintral::shell {

// Installs the event sink: emitted events go into one queue (so each thread's order is kept) and
// reach the page in batches, one batch at a time, from the UI thread. Call before the first page loads.
void install_event_delivery(WebKitWebContext* context);
void remove_event_delivery();

// The page's subscriptions, kept so that events nobody listens to are not sent into the page.
// UI thread only.
void add_listener(std::uint64_t id, const std::string& event);
void remove_listener(std::uint64_t id);
void forget_listeners();  // a new page has been loaded

}  // namespace vintral::shell
