#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rdp/frame_rects.h"

namespace vintral::rdp {

// Event names of one session.
std::string frame_event_name(std::string_view id);
std::string resize_event_name(std::string_view id);
std::string status_event_name(std::string_view id);
inline constexpr std::string_view kPlainStatusEvent = "rdp-status";

// Standard base64 with padding and no line breaks.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The frame payload as JSON text, built in one buffer: a full-screen frame is megabytes of
// base64 and is neither copied into a JSON tree nor re-serialised.
// Keys: sessionId, x, y, width, height, pixels.
std::string frame_payload_json(std::string_view id, const Rect& rect, std::span<const std::uint8_t> rgba);
// The same, encoding the rectangle straight out of the picture (`rect` lies inside it).
std::string frame_payload_json(std::string_view id, const PictureView& picture, const Rect& rect);

// Keys: sessionId, width, height.
std::string resize_payload_json(std::string_view id, std::uint32_t width, std::uint32_t height);

// Emits the status to "rdp-status-<id>", then the same payload to "rdp-status". A failure of
// either emission is dropped on its own.
void emit_status(std::string_view id, std::string_view status, const std::optional<std::string>& message);

void emit_resize(std::string_view id, std::uint32_t width, std::uint32_t height);

}  // namespace vintral::rdp
