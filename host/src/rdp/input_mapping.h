#pragma once

#include <cstdint>
#include <vector>

#include "rdp/input_events.h"

namespace vintral::rdp {

// One input event as the stack sends it: keyboard (flags, 8-bit scan code) or pointer
// (flags, position).
struct InputOp {
  enum class Kind { Keyboard, Mouse } kind;
  std::uint16_t flags = 0;
  std::uint16_t code = 0;  // keyboard only
  std::uint16_t x = 0;     // pointer only
  std::uint16_t y = 0;
  bool operator==(const InputOp&) const = default;
};

// One wheel step as the remote system counts it.
inline constexpr int kWheelUnitsPerStep = 120;

std::vector<InputOp> map_key_event(const KeyEvent& key);

// A pointer move, then the wheel (one event per step, since one event carries at most 255
// units), then the button. Coordinates are clamped into the desktop.
std::vector<InputOp> map_mouse_event(const MouseEvent& mouse, std::uint32_t desktop_width, std::uint32_t desktop_height);

// True when the event moves the pointer and does nothing else; such events may be merged.
bool is_plain_move(const MouseEvent& mouse);

}  // namespace vintral::rdp
