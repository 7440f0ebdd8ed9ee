#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/command_result.h"

namespace vintral::launch {

// launch_rdp: a connection file in the per-user runtime folder, handed to the desktop's RDP client.
CommandResult launch_rdp(std::string_view host, std::uint16_t port, std::string_view username);

// launch_vnc: a vnc:// URL handed to the desktop's VNC viewer.
CommandResult launch_vnc(std::string_view host, std::uint16_t port, const std::optional<std::string>& username,
                         const std::optional<std::string>& password);

void bind_launch_commands();

}  // namespace vintral::launch
