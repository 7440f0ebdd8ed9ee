/*
 * Clips rectangles to the picture, merges neighbours, and copies pixels out in the page's byte
 * order. crop_rect does no clipping of its own, so its rectangle must already have been through
 * clamp_rect.
 */
#include "rdp/frame_rects.h"

#include <algorithm>
#include <cstring>

namespace vintral::rdp {

Rect clamp_rect(const Rect& rect, std::uint32_t width, std::uint32_t height) {
  if (rect.width <= 0 || rect.height <= 0) return {};
  // Works on edges, not sizes, so a cut on the left also shortens the width: x -10 with width 30
  // becomes x 0 with width 20.
  const std::int64_t left = std::max<std::int64_t>(rect.x, 0);
  const std::int64_t top = std::max<std::int64_t>(rect.y, 0);
  const std::int64_t right = std::min<std::int64_t>(rect.x + rect.width, width);
  const std::int64_t bottom = std::min<std::int64_t>(rect.y + rect.height, height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

std::vector<Rect> coalesce_rects(std::span<const Rect> rects, std::uint32_t width, std::uint32_t height) {
  std::vector<Rect> rows;
  for (const Rect& raw : rects) {
    const Rect r = clamp_rect(raw, width, height);
    if (r.width == 0) continue;
    if (!rows.empty()) {
      Rect& last = rows.back();
      if (last == r) continue;
      // Only the latest entry is tried, so tiles merge when they arrive left to right: x 0 and x
      // 64, each 64 wide, become one of 128.
      if (last.y == r.y && last.height == r.height && last.x + last.width == r.x) {
        last.width += r.width;
        continue;
      }
    }
    rows.push_back(r);
  }
  // Then stack rows of the same span on top of each other.
  std::vector<Rect> out;
  // Needs the finished strips of the first pass, since single tiles of different columns would not
  // share a span.
  for (const Rect& r : rows) {
    if (!out.empty()) {
      Rect& last = out.back();
      if (last.x == r.x && last.width == r.width && last.y + last.height == r.y) {
        last.height += r.height;
        continue;
      }
    }
    out.push_back(r);
  }
  return out;
}

void crop_rect(const PictureView& picture, const Rect& rect, std::vector<std::uint8_t>& out) {
  const auto row_bytes = static_cast<std::size_t>(rect.width) * 4;
  out.resize(row_bytes * static_cast<std::size_t>(rect.height));
  std::uint8_t* dst = out.data();
  const std::uint8_t* src = picture.data + static_cast<std::size_t>(rect.y) * picture.stride + static_cast<std::size_t>(rect.x) * 4;
  for (std::int64_t row = 0; row < rect.height; ++row) {
    bgrx_to_rgba(src, dst, static_cast<std::size_t>(rect.width));
    dst += row_bytes;
    // The source steps by stride, which may include padding, while the output has none.
    src += picture.stride;
  }
}

void bgrx_to_rgba(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
  // Whole pixels as little-endian words: plain shifts and masks, which the compiler vectorises.
  for (std::size_t i = 0; i < pixels; ++i) {
    std::uint32_t p;
    std::memcpy(&p, in + i * 4, 4);
    // Red and blue swap, green stays, and the unused byte becomes 0xFF: bytes 10 20 30 00 come out
    // as 30 20 10 FF.
    const std::uint32_t q = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    std::memcpy(out + i * 4, &q, 4);
  }
}

}  // namespace vintral::rdp
