#pragma once

#include <cstddef>
#include <vector>

#include "rdp/frame_rects.h"

namespace vintral::rdp {

// The parts of the picture that changed since the page was last sent them. Bounded whatever the
// server sends: a short list of rectangles, folded into their bounding box once it would grow
// past kMaxRects, so a fast-changing desktop never piles up work for a page that is behind.
class DirtyRegion {
 public:
  static constexpr std::size_t kMaxRects = 8;

  // `rect` already lies inside the picture (empty ones are ignored).
  void add(const Rect& rect);
  bool empty() const { return rects_.empty(); }
  const std::vector<Rect>& rects() const { return rects_; }
  std::vector<Rect> take();
  void clear() { rects_.clear(); }

 private:
  std::vector<Rect> rects_;
};

}  // namespace vintral::rdp
