#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace vintral::shell {

// The web-process extension that takes event batches in shared memory (page_extension/event_receiver.cpp)
// and carries the main frame's requests (page_extension/request_channel.cpp), built next to the
// executable in web-extensions/. False, with a line on stderr, when it is missing: events then keep
// to the script-call path, and the page gets no answer to any request.
bool load_page_extension(WebKitWebContext* context);

// How a handed-over batch ended: done (delivered, or dropped with a page that is not ours or is going
// away), or not taken (no extension answers in the page's process, or no memfd): send it another way.
enum class HandOver { done, not_taken };

// Hands one batch (JSON text) to the page through the extension, in a sealed memfd. UI thread only.
void hand_over_batch(WebKitWebView* view, const std::string& batch_json, std::function<void(HandOver)> on_done);

}  // namespace vintral::shell
