#include "rdp/frame_flow.h"

#include <algorithm>
#include <stdexcept>
#include <winpr/synch.h>

#include "lib/events.h"
#include "rdp/payloads.h"

namespace vintral::rdp {

// Shared with the page's answers, which may come after the session has ended.
struct FrameFlow::Gate {
  std::mutex lock;
  int in_flight = 0;   // events of the current frame not yet taken; guarded by lock
  bool lost = false;   // one of them never reached a listener; guarded by lock
  HANDLE wake = nullptr;

  void taken(bool delivered) {
    std::lock_guard guard(lock);
    if (!delivered) lost = true;
    if (--in_flight == 0 && wake != nullptr) SetEvent(wake);
  }

  // True when the frame before was dropped: the page must be sent the whole picture again.
  bool open(bool& was_lost) {
    std::lock_guard guard(lock);
    if (in_flight > 0) return false;
    ResetEvent(wake);
    was_lost = lost;
    lost = false;
    return true;
  }
};

FrameFlow::FrameFlow(std::string session_id, std::size_t band_pixels)
    : id_(std::move(session_id)),
      event_name_(frame_event_name(id_)),
      band_pixels_(band_pixels == 0 ? 1 : band_pixels),
      gate_(std::make_shared<Gate>()) {
  gate_->wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (gate_->wake == nullptr) throw std::runtime_error("cannot create the session's frame event");
}

FrameFlow::~FrameFlow() {
  std::lock_guard guard(gate_->lock);
  CloseHandle(gate_->wake);
  gate_->wake = nullptr;
}

void* FrameFlow::wake_event() const { return gate_->wake; }

void FrameFlow::changed_all(const PictureView& picture) {
  dirty_.add(Rect{0, 0, picture.width, picture.height});
}

void FrameFlow::pump(const PictureView& picture) {
  bool was_lost = false;
  if (!gate_->open(was_lost)) return;
  waiting_for_listener_ = false;
  if (picture.data == nullptr || picture.width == 0 || picture.height == 0) return;
  if (was_lost) {
    // A page that dropped a frame is reloading or gone: offer it the whole picture again, but
    // only on the next look, so a page that keeps dropping is not sent frames in a tight loop.
    changed_all(picture);
    waiting_for_listener_ = true;
    return;
  }
  if (dirty_.empty()) return;
  if (!page_listens(event_name_)) {
    waiting_for_listener_ = true;
    return;
  }
  // Each changed area goes out as bands of rows, each its own event: the page draws them in turns
  // of their own, while the frame as a whole is one frame in flight.
  std::vector<Rect> rects;
  for (const Rect& taken : dirty_.take()) {
    const Rect rect = clamp_rect(taken, picture.width, picture.height);
    if (rect.width == 0 || rect.height == 0) continue;
    const auto band_rows = std::max<std::int64_t>(1, static_cast<std::int64_t>(band_pixels_) / rect.width);
    for (std::int64_t y = rect.y; y < rect.y + rect.height; y += band_rows) {
      rects.push_back({rect.x, y, rect.width, std::min(band_rows, rect.y + rect.height - y)});
    }
  }
  if (rects.empty()) return;
  {
    std::lock_guard guard(gate_->lock);
    gate_->in_flight = static_cast<int>(rects.size());
  }
  for (const Rect& inside : rects) {
    std::weak_ptr<Gate> gate = gate_;
    auto taken = [gate](bool delivered) {
      if (auto g = gate.lock()) g->taken(delivered);
    };
    // Not handed over at all (no event channel): nothing will answer, and nothing to send again.
    if (!emit_event_json_then(event_name_, frame_payload_json(id_, picture, inside), taken)) taken(true);
  }
}

}  // namespace vintral::rdp
