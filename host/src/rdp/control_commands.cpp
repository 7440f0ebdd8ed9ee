/*
 * Acts on a session through the handle found under its id. Commands go into the handle's queue,
 * while a disconnect takes the handle out with remove_session, sets its stop flag and lets go of
 * it.
 */
#include "rdp/control_commands.h"

#include <fmt/format.h>

#include "rdp/connect_control.h"
#include "rdp/payloads.h"
#include "rdp/session_registry.h"

namespace vintral::rdp {
namespace {

std::string no_session(const std::string& id) { return fmt::format("No active session: {}", id); }

}  // namespace

CommandResult send_session_command(const std::string& id, SessionCommand command) {
  SessionPtr handle = get_session(id);
  if (!handle) return CommandResult::failure(no_session(id));
  if (!handle->commands->send(std::move(command))) return CommandResult::failure("Session task has stopped");
  return CommandResult::success();
}

CommandResult request_redraw(const std::string& id) {
  SessionPtr handle = get_session(id);
  if (!handle) return CommandResult::failure(no_session(id));
  handle->commands->send(RedrawRequest{});  // a thread that has ended has nothing to redraw
  return CommandResult::success();
}

CommandResult disconnect_session(const std::string& id) {
  SessionPtr handle = remove_session(id);
  if (!handle) {
    // With no session under the id, there may still be a connect in progress to cancel; the call
    // fails only when there is neither.
    if (!cancel_connects(id)) return CommandResult::failure(no_session(id));
    emit_status(id, "disconnected", std::nullopt);
    return CommandResult::success();
  }
  // Set before the handle is released, so the thread woken by the closing channel already finds
  // the flag true.
  handle->stop->store(true);
  emit_status(id, "disconnected", std::nullopt);
  handle.reset();  // the last copy closes the channel, which wakes the thread at once
  return CommandResult::success();
}

bool is_connected(const std::string& id) { return get_session(id) != nullptr; }

}  // namespace vintral::rdp
