#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "rdp/dirty_region.h"
#include "rdp/frame_rects.h"

namespace vintral::rdp {

// How a session's frames reach the page: at most one frame on its way at a time. While the page
// is still drawing one, further changes only widen the dirty region; once the page has taken the
// frame the region is cropped from the picture as it is then. Nothing is encoded while no page
// listens for the session's frames, and a frame the page never took is sent again whole.
//
// A large change goes out as bands of rows of at most `band_pixels` pixels, each its own event, so
// the page draws it in several short turns (its timers and input run in between); all the bands of
// a frame are sent at once and the frame counts as taken once the page has taken every band.
//
// Lives on the session's thread; only the page's answers arrive from elsewhere (the UI thread),
// and they go through the shared `Gate`.
class FrameFlow {
 public:
  static constexpr std::size_t kBandPixels = std::size_t{1} << 18;

  explicit FrameFlow(std::string session_id, std::size_t band_pixels = kBandPixels);
  ~FrameFlow();
  FrameFlow(const FrameFlow&) = delete;
  FrameFlow& operator=(const FrameFlow&) = delete;

  // A WinPR event set when the page has taken the frame in flight; the session waits on it.
  void* wake_event() const;

  void changed(const Rect& rect) { dirty_.add(rect); }
  void changed_all(const PictureView& picture);
  void forget() { dirty_.clear(); }  // the picture was replaced (new desktop size)

  // Sends what changed, if the page is ready for it and listens. Call after each change and
  // whenever the wake event fires.
  void pump(const PictureView& picture);

  // True while changes wait only because nobody listens yet: the session looks again later.
  bool waiting_for_listener() const { return waiting_for_listener_; }

  struct Gate;

 private:
  std::string id_;
  std::string event_name_;
  DirtyRegion dirty_;
  bool waiting_for_listener_ = false;
  std::size_t band_pixels_;
  std::shared_ptr<Gate> gate_;
};

}  // namespace vintral::rdp
