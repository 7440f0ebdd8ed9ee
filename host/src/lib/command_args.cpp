/*
 * Turns a request body into typed arguments, guided by the command's argument list. decode_args
 * walks the list and has decode_one convert each value; an empty reason string means success, and
 * the first non-empty one becomes the rejection text. On success the values sit in a CommandArgs
 * in the same order as the list, and the accessors find them again by key. The record decoders are
 * the shared state: set_record_decoder may replace them, and the atomic slots let that happen
 * while requests are decoded.
 */
#include "lib/command_args.h"

#include <array>
#include <atomic>
#include <fmt/format.h>
#include <limits>
#include <stdexcept>

namespace vintral {
namespace {

// An empty slot means that default_record_check applies, which merely asks for a JSON object.
std::array<std::atomic<RecordDecoder>, 2> g_record_decoders{};

std::atomic<RecordDecoder>& decoder_slot(ArgType type) {
  return g_record_decoders[type == ArgType::KeyEvent ? 0 : 1];
}

std::string default_record_check(const Json& value) {
  if (value.is_object()) return {};
  return fmt::format("invalid type: {}, expected a map", describe_found(value));
}

// Reads an unsigned integer no larger than `max`; returns the failure reason or "".
std::string read_unsigned(const Json& value, std::uint64_t max, std::string_view expected, std::uint32_t& out) {
  // The JSON library keeps signed and unsigned integers apart, so a non-negative number stored as
  // signed is accepted too.
  if (value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
    // Read at 64 bits and compared before narrowing: 70000 for a u16 is reported as out of range
    // instead of wrapping to 4464.
    const auto n = value.get<std::uint64_t>();
    if (n > max) return fmt::format("invalid value: integer `{}`, expected {}", n, expected);
    out = static_cast<std::uint32_t>(n);
    return {};
  }
  // Just negative integers get here, so the signed read prints them as sent.
  if (value.is_number_integer()) {
    return fmt::format("invalid value: integer `{}`, expected {}", value.get<std::int64_t>(), expected);
  }
  return fmt::format("invalid type: {}, expected {}", describe_found(value), expected);
}

std::string decode_one(const ArgSpec& arg, const Json* value, CommandArgs::Value& out, std::string_view command) {
  // A null pointer means that the key is absent, unlike a JSON null. Optional text treats both as
  // no value and leaves the monostate in place.
  if (value == nullptr) {
    if (arg.type == ArgType::OptionalText) return {};
    return fmt::format("command {} missing required key {}", command, arg.key);
  }
  switch (arg.type) {
    case ArgType::OptionalText:
      if (value->is_null()) return {};
      [[fallthrough]];
    case ArgType::Text:
      if (!value->is_string()) return fmt::format("invalid type: {}, expected a string", describe_found(*value));
      out = value->get<std::string>();
      return {};
    case ArgType::U16:
    case ArgType::U32: {
      const bool is16 = arg.type == ArgType::U16;
      std::uint32_t n = 0;
      auto reason = read_unsigned(*value, is16 ? 0xFFFFu : 0xFFFFFFFFu, is16 ? "u16" : "u32", n);
      if (reason.empty()) out = n;
      return reason;
    }
    case ArgType::Boolean:
      if (!value->is_boolean()) return fmt::format("invalid type: {}, expected a boolean", describe_found(*value));
      out = value->get<bool>();
      return {};
    case ArgType::KeyEvent:
    case ArgType::MouseEvent: {
      // Loaded once, so the pointer tested is also the pointer called.
      RecordDecoder check = decoder_slot(arg.type).load();
      auto reason = check ? check(*value) : default_record_check(*value);
      if (reason.empty()) out = *value;
      return reason;
    }
  }
  return "unknown argument type";
}

}  // namespace

// Keeps a pointer to the definition, which must outlive this object. The values have to match its
// argument list in number and order, because at() uses one index for both.
CommandArgs::CommandArgs(const CommandSpec* definition, std::vector<Value> values)
    : command_(definition), values_(std::move(values)) {}

const CommandArgs::Value& CommandArgs::at(std::string_view key) const {
  for (std::size_t i = 0; i < command_->args.size(); ++i) {
    if (command_->args[i].key == key) return values_[i];
  }
  throw std::logic_error(fmt::format("command {} declares no argument {}", command_->name, key));
}

CommandArgs::Value& CommandArgs::at(std::string_view key) {
  return const_cast<Value&>(static_cast<const CommandArgs&>(*this).at(key));
}

const std::string& CommandArgs::text(std::string_view key) const { return std::get<std::string>(at(key)); }

// The stored string is left moved-from, so a key should be taken once and not read afterwards.
std::string CommandArgs::take_text(std::string_view key) { return std::move(std::get<std::string>(at(key))); }

std::optional<std::string> CommandArgs::optional_text(std::string_view key) const {
  const Value& v = at(key);
  // The monostate stands for a key that was absent or null; an empty string is a real value and is
  // returned as such.
  if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
  return std::get<std::string>(v);
}

// Both integer types are stored as 32 bits; decode_one has limited a U16 to 65535, so the cast
// loses nothing.
std::uint16_t CommandArgs::u16(std::string_view key) const {
  return static_cast<std::uint16_t>(std::get<std::uint32_t>(at(key)));
}

std::uint32_t CommandArgs::u32(std::string_view key) const { return std::get<std::uint32_t>(at(key)); }

bool CommandArgs::boolean(std::string_view key) const { return std::get<bool>(at(key)); }

const Json& CommandArgs::record(std::string_view key) const { return std::get<Json>(at(key)); }

void set_record_decoder(ArgType type, RecordDecoder decoder) { decoder_slot(type).store(decoder); }

std::variant<CommandArgs, std::string> decode_args(const CommandSpec& definition, const RequestBody& body) {
  std::vector<CommandArgs::Value> values(definition.args.size());
  for (std::size_t i = 0; i < definition.args.size(); ++i) {
    const ArgSpec& arg = definition.args[i];
    std::string reason;
    // Raw bytes fail at the first declared argument, so a command without arguments still accepts
    // them.
    if (body.raw_bytes) {
      reason = fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                           definition.name, arg.key);
    } else {
      const Json* value = nullptr;
      // A body that is not an object leaves each key missing: required arguments fail and optional
      // text stays empty. Extra keys in the body are ignored.
      if (body.json.is_object()) {
        auto it = body.json.find(arg.key);
        if (it != body.json.end()) value = &*it;
      }
      reason = decode_one(arg, value, values[i], definition.name);
    }
    if (!reason.empty()) return fmt::format("invalid args `{}` for command `{}`: {}", arg.key, definition.name, reason);
  }
  return CommandArgs(&definition, std::move(values));
}

std::string describe_found(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float: {
      const double d = value.get<double>();
      // Written the way the page sent it: 22.0 stays 22.0, not 22.
      std::string text = fmt::format("{}", d);
      // 2.5 has a dot, 1e+30 an "e", and inf and nan an "n", so these stay as they are.
      if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
      return fmt::format("floating point `{}`", text);
    }
    // dump() adds the quotes and escapes, so the text abc appears as string "abc".
    case Json::value_t::string: return fmt::format("string {}", value.dump());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "unsupported value";
  }
}

}  // namespace vintral
