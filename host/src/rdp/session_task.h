#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "rdp/command_channel.h"
#include "rdp/rdp_client.h"
#include "rdp/session_registry.h"

namespace vintral::rdp {

// Everything a connected session's thread takes over from the connect.
struct SessionStart {
  std::unique_ptr<RdpClient> client;
  std::shared_ptr<CommandChannel> commands;  // the receiving side
  std::shared_ptr<std::atomic<bool>> stop;
  std::uint64_t serial = 0;
  std::shared_ptr<HandleGone> handle_gone;
};

// Starts the session's own thread: the stack's event loop, woken by the command channel's
// event as well. On any way out it removes its own registry entry (only its own), reports
// "disconnected" with the reason and closes the connection.
void start_session_thread(SessionStart start);

// Session threads still running (they end on their own; tests wait for them before exiting).
int running_session_threads();

// Turns one input command into stack calls; "" on success, else the stack's failure.
std::string apply_session_command(RdpClient& client, const SessionCommand& command);

// Why the stack's loop ended, as the exit message.
std::string describe_session_end(RdpClient& client);

}  // namespace vintral::rdp
