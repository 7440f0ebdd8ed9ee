#pragma once

#include <webkit2/webkit2.h>

namespace vintral::shell {

// Serves the built-in assets under app://localhost: a secure, CORS-enabled scheme, so the page is a
// secure context that can use module scripts, fetch and local storage.
void register_asset_scheme(WebKitWebContext* context);

}  // namespace vintral::shell
