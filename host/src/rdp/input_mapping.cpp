/*
 * Translates decoded key and pointer events into the flag words and positions that FreeRDP's input
 * calls take. A key gives exactly one operation. A pointer event gives one or more, all at the
 * same clamped position and meant to be sent in list order.
 */
#include "rdp/input_mapping.h"

#include <algorithm>
#include <cstdlib>
#include <freerdp/input.h>

namespace vintral::rdp {
namespace {

std::uint16_t clamp_coordinate(std::int32_t value, std::uint32_t extent) {
  // The last valid pixel is extent - 1, so at a width of 1920 an x of 4000 becomes 1919 and -5
  // becomes 0. A zero extent gives 0, which also avoids the unsigned wrap of 0 - 1.
  const std::int64_t top = extent == 0 ? 0 : std::min<std::int64_t>(extent - 1, 0xFFFF);
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, top));
}

std::uint16_t button_flag(std::uint8_t button) {
  switch (button) {
    case 1: return PTR_FLAGS_BUTTON1;
    case 2: return PTR_FLAGS_BUTTON2;
    case 3: return PTR_FLAGS_BUTTON3;
    default: return 0;
  }
}

}  // namespace

std::vector<InputOp> map_key_event(const KeyEvent& key) {
  std::uint16_t flags = key.down ? KBD_FLAGS_DOWN : KBD_FLAGS_RELEASE;
  if (key.extended) flags |= KBD_FLAGS_EXTENDED;
  return {InputOp{InputOp::Kind::Keyboard, flags, static_cast<std::uint16_t>(key.scan_code & 0xFF), 0, 0}};
}

// An unknown button number counts as no button, so such an event is still a plain move.
bool is_plain_move(const MouseEvent& mouse) { return mouse.wheel == 0 && button_flag(mouse.button) == 0; }

std::vector<InputOp> map_mouse_event(const MouseEvent& mouse, std::uint32_t desktop_width, std::uint32_t desktop_height) {
  const std::uint16_t x = clamp_coordinate(mouse.x, desktop_width);
  const std::uint16_t y = clamp_coordinate(mouse.y, desktop_height);
  std::vector<InputOp> ops;
  ops.push_back({InputOp::Kind::Mouse, PTR_FLAGS_MOVE, 0, x, y});

  if (mouse.wheel != 0) {
    // The total rotation saturates at the 16-bit range, as a single wheel field would.
    const long total = std::clamp<long>(static_cast<long>(mouse.wheel) * kWheelUnitsPerStep, -32768, 32767);
    long remaining = std::labs(total);
    const bool negative = total < 0;
    // A wheel value of 3 makes 360 units and three events of 120. At the upper limit, 32767 units
    // make 273 full steps and a last event of 7.
    while (remaining > 0) {
      const long units = std::min<long>(remaining, kWheelUnitsPerStep);
      remaining -= units;
      std::uint16_t flags = PTR_FLAGS_WHEEL;
      // One step of 120 towards the user gives 0x200 - 120 = 0x188, of which the low byte 0x88 is
      // kept; one step away is 0x78.
      if (negative) {
        // Nine-bit two's complement: the sign flag plus the low eight bits.
        flags |= PTR_FLAGS_WHEEL_NEGATIVE | static_cast<std::uint16_t>((0x200 - units) & 0xFF);
      } else {
        flags |= static_cast<std::uint16_t>(units & 0xFF);
      }
      ops.push_back({InputOp::Kind::Mouse, flags, 0, x, y});
    }
  }

  // Comes after the move, so the press or release lands at the new position. A release is the
  // button flag without PTR_FLAGS_DOWN.
  if (const std::uint16_t button = button_flag(mouse.button); button != 0) {
    ops.push_back({InputOp::Kind::Mouse, static_cast<std::uint16_t>(button | (mouse.down ? PTR_FLAGS_DOWN : 0)), 0, x, y});
  }
  return ops;
}

}  // namespace vintral::rdp
