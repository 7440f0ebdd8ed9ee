#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/command_table.h"
#include "lib/json.h"

namespace vintral {

// A request body as the shell hands it over: JSON, or raw bytes (from which no key can be read).
struct RequestBody {
  bool raw_bytes = false;
  Json json;
};

// The decoded arguments of one request, in the table's order. Accessors are by key and
// assume the key is declared with that type (a mismatch is a programming error and throws).
class CommandArgs {
 public:
  using Value = std::variant<std::monostate, std::string, std::uint32_t, bool, Json>;

  CommandArgs(const CommandSpec* definition, std::vector<Value> values);

  std::string_view command() const { return command_->name; }
  const std::string& text(std::string_view key) const;
  std::string take_text(std::string_view key);  // moves a secret out instead of copying it
  std::optional<std::string> optional_text(std::string_view key) const;
  std::uint16_t u16(std::string_view key) const;
  std::uint32_t u32(std::string_view key) const;
  bool boolean(std::string_view key) const;
  const Json& record(std::string_view key) const;  // KeyEvent / MouseEvent as received and checked

 private:
  const Value& at(std::string_view key) const;
  Value& at(std::string_view key);

  const CommandSpec* command_;
  std::vector<Value> values_;
};

// Checks a KeyEvent or MouseEvent value; returns the inner failure reason, or "" when valid.
using RecordDecoder = std::string (*)(const Json& value);
void set_record_decoder(ArgType type, RecordDecoder decoder);

// Decodes every argument of `definition` from `body`, stopping at the first failure. On failure
// returns the full rejection text ("invalid args `key` for command `name`: reason").
std::variant<CommandArgs, std::string> decode_args(const CommandSpec& definition, const RequestBody& body);

// The decoder's reason for a value of the wrong kind or out of range, e.g.
// "invalid type: null, expected a string" or "invalid value: integer `70000`, expected u16".
std::string describe_found(const Json& value);

}  // namespace vintral
