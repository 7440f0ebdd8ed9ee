#pragma once

#include <span>
#include <string_view>

namespace vintral {

enum class ArgType { Text, OptionalText, U16, U32, Boolean, KeyEvent, MouseEvent };
enum class CommandMode { Sync, Async };

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  std::span<const ArgSpec> args;  // in decoding order
};

// The program's 30 commands. Exact, case-sensitive lookup; nullptr for any other name.
const CommandSpec* find_command(std::string_view name);
std::span<const CommandSpec> all_commands();

}  // namespace vintral
