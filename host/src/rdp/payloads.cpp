/*
 * Builds the names and JSON payloads of a session's events, and emits the status and resize ones.
 * Small payloads go through a Json tree, while frames are written by hand into one buffer sized
 * beforehand. Both frame overloads end in the same helper, which differs only in whether each row
 * is first converted from the picture's pixel order.
 */
#include "rdp/payloads.h"

#include <cstring>
#include <vector>
#include <fmt/format.h>

#include "lib/events.h"
#include "lib/json.h"
#include "rdp/base64_encode.h"

namespace vintral::rdp {

std::string frame_event_name(std::string_view id) { return fmt::format("rdp-frame-{}", id); }
std::string resize_event_name(std::string_view id) { return fmt::format("rdp-resize-{}", id); }
std::string status_event_name(std::string_view id) { return fmt::format("rdp-status-{}", id); }

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out(base64_encoded_size(bytes.size()), '\0');
  base64_encode_into(bytes.data(), bytes.size(), out.data());
  return out;
}

namespace {

// `rows` points at the rectangle's top-left pixel; rows lie `stride` bytes apart. Rows of the
// picture are converted to RGBA32 one at a time on their way to the encoder.
std::string frame_payload(std::string_view id, const Rect& rect, const std::uint8_t* rows, std::size_t stride,
                          bool from_picture) {
  // The dumped id brings its own quotes and escapes, so its placeholder has none; invalid UTF-8 is
  // replaced instead of throwing.
  const std::string head = fmt::format(R"({{"sessionId":{},"x":{},"y":{},"width":{},"height":{},"pixels":")",
                                       Json(std::string(id)).dump(-1, ' ', false, Json::error_handler_t::replace),
                                       rect.x, rect.y, rect.width, rect.height);
  const auto row_bytes = static_cast<std::size_t>(rect.width) * 4;
  // A 2x2 rectangle has 16 pixel bytes, which take 24 characters; the 2 added below hold the
  // closing quote and brace.
  const std::size_t text = base64_encoded_size(row_bytes * static_cast<std::size_t>(rect.height));
  std::string out(head.size() + text + 2, '\0');
  std::memcpy(out.data(), head.data(), head.size());
  // Rows are encoded from where they lie in the picture: no cropped copy of the whole in between.
  char* at = out.data() + head.size();
  // One stream spans all rows, since a row need not be a multiple of 3 bytes: at 2 pixels it is 8,
  // and ending each row separately would put padding mid-text.
  Base64Stream stream;
  // Kept per thread, so later frames reuse its capacity.
  thread_local std::vector<std::uint8_t> row;
  if (from_picture) row.resize(row_bytes);
  for (std::int64_t i = 0; i < rect.height; ++i, rows += stride) {
    const std::uint8_t* rgba = rows;
    if (from_picture) {
      bgrx_to_rgba(rows, row.data(), static_cast<std::size_t>(rect.width));
      rgba = row.data();
    }
    at += base64_encode_more(stream, rgba, row_bytes, at);
  }
  at += base64_encode_end(stream, at);
  at[0] = '"';
  at[1] = '}';
  return out;
}

}  // namespace

std::string frame_payload_json(std::string_view id, const PictureView& picture, const Rect& rect) {
  // With a stride of 7680, x 10 and y 2 start at byte 15400.
  return frame_payload(id, rect,
                       picture.data + static_cast<std::size_t>(rect.y) * picture.stride + static_cast<std::size_t>(rect.x) * 4,
                       picture.stride, true);
}

// The pixels must be packed RGBA, at least width * height * 4 bytes.
std::string frame_payload_json(std::string_view id, const Rect& rect, std::span<const std::uint8_t> rgba) {
  return frame_payload(id, rect, rgba.data(), static_cast<std::size_t>(rect.width) * 4, false);
}

std::string resize_payload_json(std::string_view id, std::uint32_t width, std::uint32_t height) {
  Json payload;
  payload["sessionId"] = std::string(id);
  payload["width"] = width;
  payload["height"] = height;
  return payload.dump();
}

void emit_status(std::string_view id, std::string_view status, const std::optional<std::string>& message) {
  Json payload;
  payload["sessionId"] = std::string(id);
  payload["status"] = std::string(status);
  // The key is present even without a message, as null.
  payload["message"] = message ? Json(*message) : Json(nullptr);
  const std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  emit_event_json(status_event_name(id), text);
  emit_event_json(kPlainStatusEvent, text);
}

void emit_resize(std::string_view id, std::uint32_t width, std::uint32_t height) {
  emit_event_json(resize_event_name(id), resize_payload_json(id, width, height));
}

}  // namespace vintral::rdp
