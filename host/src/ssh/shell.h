#pragma once

#include <cstdint>
#include <string>

#include "lib/command_result.h"

namespace vintral::ssh {

// Starts the session's one interactive shell and its reader (result ""), or returns the
// scrollback when the shell already exists.
CommandResult ssh_shell_open(const std::string& id);
// Hand input and size changes to the shell's I/O thread and return at once.
CommandResult ssh_shell_write(const std::string& id, const std::string& data);
CommandResult ssh_shell_resize(const std::string& id, std::uint32_t cols, std::uint32_t rows);
// The page has drawn `units` (UTF-16 units) more of the shell's output; held-back output may be read again.
CommandResult ssh_shell_ack(const std::string& id, std::uint32_t units);

}  // namespace vintral::ssh
