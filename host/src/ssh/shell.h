#pragma once

#include <cstdint>
#include <string>

#include "lib/command_result.h"

namespace vintral::ssh {

// Starts the session's one interactive shell and its reader (result ""), or returns the
// scrollback when the shell already exists.
CommandResult ssh_shell_open(const std::string& id);
CommandResult ssh_shell_write(const std::string& id, const std::string& data);
CommandResult ssh_shell_resize(const std::string& id, std::uint32_t cols, std::uint32_t rows);

}  // namespace vintral::ssh
