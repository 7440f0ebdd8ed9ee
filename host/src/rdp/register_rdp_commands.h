#pragma once

namespace vintral::rdp {

// Binds the bodies of the rdp_ and launch_ commands in the dispatcher.
void register_rdp_commands();

}  // namespace vintral::rdp
