#include "rdp/dirty_region.h"

#include <algorithm>

namespace vintral::rdp {
namespace {

bool contains(const Rect& outer, const Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Two rectangles whose union is itself a rectangle: side by side with the same rows, or stacked
// with the same columns, touching or overlapping.
bool joins(const Rect& a, const Rect& b) {
  if (a.y == b.y && a.height == b.height) return a.x <= b.x + b.width && b.x <= a.x + a.width;
  if (a.x == b.x && a.width == b.width) return a.y <= b.y + b.height && b.y <= a.y + a.height;
  return false;
}

Rect bounding(const Rect& a, const Rect& b) {
  const auto left = std::min(a.x, b.x);
  const auto top = std::min(a.y, b.y);
  const auto right = std::max(a.x + a.width, b.x + b.width);
  const auto bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

}  // namespace

void DirtyRegion::add(const Rect& rect) {
  if (rect.width <= 0 || rect.height <= 0) return;
  Rect incoming = rect;
  // Fold in everything the newcomer covers or joins; a join can make further joins possible.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto it = rects_.begin(); it != rects_.end(); ++it) {
      if (contains(*it, incoming)) return;
      if (contains(incoming, *it) || joins(*it, incoming)) {
        incoming = bounding(*it, incoming);
        rects_.erase(it);
        changed = true;
        break;
      }
    }
  }
  if (rects_.size() < kMaxRects) {
    rects_.push_back(incoming);
    return;
  }
  for (const Rect& r : rects_) incoming = bounding(incoming, r);
  rects_.assign(1, incoming);
}

std::vector<Rect> DirtyRegion::take() {
  std::vector<Rect> out;
  out.swap(rects_);
  return out;
}

}  // namespace vintral::rdp
