#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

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

// A batch's text already in a sealed memfd, written on the thread that made it, so the UI thread
// only passes the descriptor on. Owns the descriptor.
class SealedBatch {
 public:
  // The parts joined, in a fresh memfd sealed against any change; empty (!valid) when that fails.
  static SealedBatch seal(std::initializer_list<std::string_view> parts);
  SealedBatch() = default;
  SealedBatch(SealedBatch&& other) noexcept;
  SealedBatch& operator=(SealedBatch&& other) noexcept;
  ~SealedBatch();

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::size_t size() const { return size_; }
  std::string read() const;  // the text back, for the script-call path

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
};

// Hands a sealed batch to the page through the extension (the batch is kept for a fallback). UI
// thread only.
void hand_over_sealed(WebKitWebView* view, const std::shared_ptr<const SealedBatch>& batch,
                      std::function<void(HandOver)> on_done);

}  // namespace vintral::shell
