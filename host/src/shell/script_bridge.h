#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "lib/dispatcher.h"
#include "lib/json.h"

namespace vintral::shell {

// Receives the page's requests, which the page extension passes on from the built-in origin's main
// frame only, and answers each exactly once, always from the UI thread, as the JSON text
// {"ok": true, "value": ...} or {"ok": false, "error": ...}.
void install_script_bridge(WebKitWebView* view);

// Routes one request: "plugin:" names through the capability check to the plug-ins,
// everything else to the application's command handler.
void route_request(std::string_view name, RequestBody body, Resolver resolve);

}  // namespace vintral::shell
