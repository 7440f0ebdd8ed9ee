/*
 * Runs commands on sessions named by id, reads their server's figures and ends them.
 */
#pragma once

#include <string>

#include "lib/command_result.h"

namespace vintral::ssh {

CommandResult ssh_execute(const std::string& id, const std::string& command);
CommandResult ssh_get_stats(const std::string& id);
CommandResult ssh_disconnect(const std::string& id);

}  // namespace vintral::ssh
