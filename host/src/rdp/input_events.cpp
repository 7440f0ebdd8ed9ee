/*
 * Turns a JSON value into a key or pointer event, or into a text saying why it cannot. Both
 * decoders check the overall shape first, then that every field is present, then each value in
 * declared order, and stop at the first error. The helpers report success as an empty string.
 * Because presence is settled before values are read, the decoders dereference the result of
 * field() without a null test.
 */
#include "rdp/input_events.h"

#include <array>
#include <fmt/format.h>
#include <limits>
#include <string_view>

#include "lib/command_args.h"

namespace vintral::rdp {
namespace {

// Reads a whole number within [min, max]; returns the reason on failure.
template <typename T>
std::string read_integer(const Json& value, std::string_view expected, T& out) {
  constexpr auto lo = static_cast<std::int64_t>(std::numeric_limits<T>::min());
  constexpr auto hi = static_cast<std::int64_t>(std::numeric_limits<T>::max());
  // Unsigned values are taken first and compared as unsigned, so a number above the signed 64-bit
  // range is rejected as too large instead of wrapping to a negative one. No lower check is
  // needed, as the minimum of each type read here is zero or below.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(hi)) return fmt::format("invalid value: integer `{}`, expected {}", n, expected);
    out = static_cast<T>(n);
    return {};
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n < lo || n > hi) return fmt::format("invalid value: integer `{}`, expected {}", n, expected);
    out = static_cast<T>(n);
    return {};
  }
  // Floating-point numbers end here too, even with a whole value such as 2.0.
  return fmt::format("invalid type: {}, expected {}", describe_found(value), expected);
}

std::string read_bool(const Json& value, bool& out) {
  if (!value.is_boolean()) return fmt::format("invalid type: {}, expected a boolean", describe_found(value));
  out = value.get<bool>();
  return {};
}

// Finds field `index` of a record given as an object or an array; nullptr when absent.
const Json* field(const Json& value, std::string_view name, std::size_t index) {
  // Object fields are found by name alone, so their order does not matter and unknown names are
  // ignored.
  if (value.is_object()) {
    auto it = value.find(name);
    return it == value.end() ? nullptr : &*it;
  }
  // shape_error has already turned away everything but objects and arrays, so this is an array
  // read by position.
  return index < value.size() ? &value[index] : nullptr;
}

std::string shape_error(const Json& value, std::string_view record, std::size_t fields) {
  if (value.is_object() || value.is_array()) return {};
  return fmt::format("invalid type: {}, expected struct {} with {} elements", describe_found(value), record, fields);
}

// Missing fields are reported in declared order, before any value is looked at, so the
// first absent field is named whatever else is wrong.
template <std::size_t N>
std::string first_missing(const Json& value, const std::array<std::string_view, N>& names, std::string_view record) {
  // Surplus array elements are an error, unlike surplus object names, because a position is all
  // that identifies them.
  if (value.is_array() && value.size() > N) {
    return fmt::format("invalid length {}, expected struct {} with {} elements", value.size(), record, N);
  }
  // For a key event given as {"down": 1} this names scan_code as missing, and the wrong type of
  // down is not reported.
  for (std::size_t i = 0; i < N; ++i) {
    if (field(value, names[i], i) != nullptr) continue;
    if (value.is_array()) return fmt::format("invalid length {}, expected struct {} with {} elements", value.size(), record, N);
    return fmt::format("missing field `{}`", names[i]);
  }
  return {};
}

// The order here is both the array layout and the order in which missing fields are named. The
// index passed to field() in the decoders must match it.
constexpr std::array<std::string_view, 3> kKeyFields{"scan_code", "down", "extended"};
constexpr std::array<std::string_view, 5> kMouseFields{"x", "y", "button", "down", "wheel"};

}  // namespace

std::variant<KeyEvent, std::string> decode_key_event(const Json& value) {
  if (auto e = shape_error(value, "KeyEvent", 3); !e.empty()) return e;
  if (auto e = first_missing(value, kKeyFields, "KeyEvent"); !e.empty()) return e;
  KeyEvent key;
  // Any 16-bit value passes here; map_key_event later keeps only the low eight bits.
  if (auto e = read_integer(*field(value, "scan_code", 0), "u16", key.scan_code); !e.empty()) return e;
  if (auto e = read_bool(*field(value, "down", 1), key.down); !e.empty()) return e;
  if (auto e = read_bool(*field(value, "extended", 2), key.extended); !e.empty()) return e;
  return key;
}

std::variant<MouseEvent, std::string> decode_mouse_event(const Json& value) {
  if (auto e = shape_error(value, "MouseEvent", 5); !e.empty()) return e;
  if (auto e = first_missing(value, kMouseFields, "MouseEvent"); !e.empty()) return e;
  MouseEvent mouse;
  if (auto e = read_integer(*field(value, "x", 0), "i32", mouse.x); !e.empty()) return e;
  if (auto e = read_integer(*field(value, "y", 1), "i32", mouse.y); !e.empty()) return e;
  if (auto e = read_integer(*field(value, "button", 2), "u8", mouse.button); !e.empty()) return e;
  if (auto e = read_bool(*field(value, "down", 3), mouse.down); !e.empty()) return e;
  if (auto e = read_integer(*field(value, "wheel", 4), "i16", mouse.wheel); !e.empty()) return e;
  return mouse;
}

std::string check_key_event(const Json& value) {
  // Runs the full decoder and drops the event, so the check cannot disagree with the later
  // decoding.
  auto decoded = decode_key_event(value);
  if (auto* e = std::get_if<std::string>(&decoded)) return *e;
  return {};
}

std::string check_mouse_event(const Json& value) {
  auto decoded = decode_mouse_event(value);
  if (auto* e = std::get_if<std::string>(&decoded)) return *e;
  return {};
}

}  // namespace vintral::rdp
