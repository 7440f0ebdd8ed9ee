#pragma once

#include <string>
#include <variant>

namespace vintral::rdp {

struct RdpModule;

// Where the commands find the remote desktop stack: its record, or the reason it is not available.
using RdpModuleLookup = std::variant<const RdpModule*, std::string>;

// Binds the bodies of the rdp_ and launch_ commands in the dispatcher. Each body decodes its
// arguments first, then asks `find_module` (on a worker) for the stack.
void register_rdp_commands(RdpModuleLookup (*find_module)());

// The same, bound to the stack linked into this binary (test hosts).
void register_rdp_commands();

}  // namespace vintral::rdp
