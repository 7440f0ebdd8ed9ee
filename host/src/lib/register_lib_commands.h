#pragma once

namespace vintral {

// Binds the bodies of the commands that live in the application library:
// the keychain_ commands and get_local_stats.
void register_lib_commands();

}  // namespace vintral
