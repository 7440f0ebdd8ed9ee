#pragma once

#include <filesystem>

#include "rdp/register_rdp_commands.h"

namespace vintral::rdp {

// Loads the remote desktop stack from the shared object at `path` and hands it the host's event
// channel; otherwise the reason it cannot be used.
RdpModuleLookup load_rdp_module(const std::filesystem::path& path);

// The stack from the shared object beside this executable, loaded on the first call; every call
// gives the first answer.
RdpModuleLookup rdp_module_beside_executable();

}  // namespace vintral::rdp
