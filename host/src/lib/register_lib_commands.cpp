/*
 * Gives the keychain commands the system credential store, then binds the local stats command.
 */
#include "lib/register_lib_commands.h"

#include "lib/keychain/credential_store.h"
#include "lib/keychain/keychain_commands.h"
#include "lib/local_stats/local_stats.h"

namespace vintral {

void register_lib_commands() {
  keychain::bind_keychain_commands(keychain::system_credential_store());
  bind_local_stats_command();
}

}  // namespace vintral
