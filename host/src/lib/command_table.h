#pragma once

#include <cstddef>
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

inline constexpr std::size_t kCommandCount = 31;

// The program's commands. Exact, case-sensitive lookup; nullptr for any other name.
const CommandSpec* find_command(std::string_view name);
std::span<const CommandSpec> all_commands();

}  // namespace vintral
