#include "ssh/register_ssh_commands.h"

namespace vintral::ssh {

void register_ssh_commands() {}

}  // namespace vintral::ssh
