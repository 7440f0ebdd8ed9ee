#include "rdp/payloads.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include "lib/events.h"
#include "lib/json.h"

namespace vintral::rdp {

std::string frame_event_name(std::string_view id) { return fmt::format("rdp-frame-{}", id); }
std::string resize_event_name(std::string_view id) { return fmt::format("rdp-resize-{}", id); }
std::string status_event_name(std::string_view id) { return fmt::format("rdp-status-{}", id); }

namespace {

std::size_t base64_length(std::size_t n) { return 4 * ((n + 2) / 3); }

void append_base64(std::string& out, std::span<const std::uint8_t> bytes) {
  const std::size_t start = out.size();
  // EVP_EncodeBlock writes a terminating NUL after the text; keep room for it, then drop it.
  out.resize(start + base64_length(bytes.size()) + 1);
  // Blocks are encoded in slices so the length fits the int the encoder takes.
  constexpr std::size_t kSlice = 3u << 24;
  std::size_t written = 0;
  for (std::size_t offset = 0; offset < bytes.size(); offset += kSlice) {
    const std::size_t n = std::min(kSlice, bytes.size() - offset);
    written += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start + written),
                                                        bytes.data() + offset, static_cast<int>(n)));
  }
  out.resize(start + written);
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  append_base64(out, bytes);
  return out;
}

std::string frame_payload_json(std::string_view id, const Rect& rect, std::span<const std::uint8_t> rgba) {
  const std::string head = fmt::format(R"({{"sessionId":{},"x":{},"y":{},"width":{},"height":{},"pixels":")",
                                       Json(std::string(id)).dump(-1, ' ', false, Json::error_handler_t::replace), rect.x, rect.y, rect.width, rect.height);
  std::string out;
  out.reserve(head.size() + base64_length(rgba.size()) + 3);
  out += head;
  append_base64(out, rgba);
  out += "\"}";
  return out;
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
  payload["message"] = message ? Json(*message) : Json(nullptr);
  const std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  emit_event_json(status_event_name(id), text);
  emit_event_json(kPlainStatusEvent, text);
}

void emit_resize(std::string_view id, std::uint32_t width, std::uint32_t height) {
  emit_event_json(resize_event_name(id), resize_payload_json(id, width, height));
}

void emit_frame(std::string_view id, const PictureView& picture, const Rect& rect, std::vector<std::uint8_t>& scratch) {
  const Rect inside = clamp_rect(rect, picture.width, picture.height);
  if (inside.width == 0) return;
  crop_rect(picture, inside, scratch);
  emit_event_json(frame_event_name(id), frame_payload_json(id, inside, scratch));
}

}  // namespace vintral::rdp
