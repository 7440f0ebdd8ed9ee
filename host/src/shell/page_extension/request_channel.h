#pragma once

#include <webkit2/webkit-web-extension.h>

#include <string>

namespace vintral::page_extension {

// Gives the built-in origin's main frame, and no other frame, the function through which the page's
// bridge sends its requests to the host: __VINTRAL_SEND__(requestText, done), done(answerText).
void install_request_channel(WebKitWebExtension* extension, const std::string& origin);

}  // namespace vintral::page_extension
