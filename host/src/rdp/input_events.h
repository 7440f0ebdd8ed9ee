#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "lib/json.h"

namespace vintral::rdp {

// One key going down or up: a set-1 make code without the E0 prefix.
struct KeyEvent {
  std::uint16_t scan_code = 0;
  bool down = false;
  bool extended = false;
};

// Pointer position in desktop pixels, an optional button (1 left, 2 right, 3 middle; anything
// else is none) and wheel steps (positive: away from the user).
struct MouseEvent {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t button = 0;
  bool down = false;
  std::int16_t wheel = 0;
};

// Decode from the command's `event` argument: an object keyed by field name, or an array of
// the values in field order. On failure the text is the decoder's reason.
std::variant<KeyEvent, std::string> decode_key_event(const Json& value);
std::variant<MouseEvent, std::string> decode_mouse_event(const Json& value);

// Checks for the command bridge: "" when the value decodes, else the reason.
std::string check_key_event(const Json& value);
std::string check_mouse_event(const Json& value);

}  // namespace vintral::rdp
