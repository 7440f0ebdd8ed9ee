#pragma once

#include <cstdint>
#include <string>

#include "lib/command_result.h"
#include "rdp/session_command.h"

namespace vintral::rdp {

// Hands one command to the session's thread: "No active session: {}" when the id is not
// registered, "Session task has stopped" when its thread has already ended.
CommandResult send_session_command(const std::string& id, SessionCommand command);

// Asks the session's thread to re-send its current picture (a resize, then one full frame);
// nothing goes out before the first update or right after a reactivation.
CommandResult request_redraw(const std::string& id);

// Ends the session, or a connect still in progress under the id.
CommandResult disconnect_session(const std::string& id);

bool is_connected(const std::string& id);

}  // namespace vintral::rdp
