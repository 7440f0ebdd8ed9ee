#pragma once

#include <webkit2/webkit2.h>

namespace vintral::shell {

// Test runs only: lets WebKitWebDriver drive window `main`. The driver's new session is given the
// main view; the driver closing that view ends the application.
void allow_automation(WebKitWebContext* context);

}  // namespace vintral::shell
