#pragma once

#include <cstdint>
#include <variant>

#include "rdp/input_events.h"

namespace vintral::rdp {

struct ResizeRequest {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// Re-send the whole current picture (after a resize event), copied on the session's thread.
struct RedrawRequest {};

// One message for a session's thread.
using SessionCommand = std::variant<KeyEvent, MouseEvent, ResizeRequest, RedrawRequest>;

}  // namespace vintral::rdp
