#pragma once

namespace vintral::ssh {

// Binds the bodies of the ssh_ and sftp_ commands in the dispatcher.
void register_ssh_commands();

}  // namespace vintral::ssh
