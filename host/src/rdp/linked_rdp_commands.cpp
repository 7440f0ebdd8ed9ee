/*
 * Registers the RDP commands with a lookup returning the linked-in stack.
 */
#include "rdp/rdp_module.h"
#include "rdp/register_rdp_commands.h"

namespace vintral::rdp {

void register_rdp_commands() {
  register_rdp_commands([]() -> RdpModuleLookup { return &linked_rdp_module(); });
}

}  // namespace vintral::rdp
