#pragma once

#include <memory>
#include <string>

#include "ssh/session_table.h"

namespace vintral::ssh {

// Streams the shell's output as "ssh-data-<id>" events and into the scrollback until the channel
// ends or fails. Runs on its own detached thread.
void start_shell_reader(std::shared_ptr<ShellChannel> shell, std::shared_ptr<Scrollback> output, std::string id);

}  // namespace vintral::ssh
