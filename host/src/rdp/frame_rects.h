#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vintral::rdp {

// A rectangle of the desktop picture: left, top, width, height in pixels.
struct Rect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool operator==(const Rect&) const = default;
};

// The picture as the decoder keeps it: rows of `stride` bytes (stride >= width * 4) of B, G, R and
// an unused byte per pixel, the stack's native order, which its bitmap decoders write without a
// conversion. Frames for the page are RGBA32: see `bgrx_to_rgba`.
struct PictureView {
  const std::uint8_t* data = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;
};

// The part of `rect` that lies inside a picture of the given size; width 0 when none does.
Rect clamp_rect(const Rect& rect, std::uint32_t width, std::uint32_t height);

// Clamps every rectangle, drops the empty ones, and joins neighbours that share a whole edge
// (the decoder reports tiles one by one) so fewer, larger frames go out. Pixels covered stay
// exactly the same.
std::vector<Rect> coalesce_rects(std::span<const Rect> rects, std::uint32_t width, std::uint32_t height);

// Copies a rectangle (already inside the picture) into `out` as tightly packed RGBA32 rows.
void crop_rect(const PictureView& picture, const Rect& rect, std::vector<std::uint8_t>& out);

// Converts `pixels` pixels of the picture's order to RGBA32, fully opaque.
void bgrx_to_rgba(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels);

}  // namespace vintral::rdp
