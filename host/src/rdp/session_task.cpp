#include "rdp/session_task.h"

#include <fmt/format.h>
#include <freerdp/error.h>
#include <freerdp/freerdp.h>
#include <freerdp/input.h>
#include <optional>
#include <thread>
#include <winpr/synch.h>

#include "rdp/input_mapping.h"
#include "rdp/payloads.h"
#include "rdp/rdp_log.h"
#include "rdp/session_registry.h"

namespace vintral::rdp {
namespace {

std::atomic<int> g_running_threads{0};
constexpr DWORD kListenerPollMs = 200;
constexpr std::chrono::seconds kDisconnectAnnounceWait{5};

std::string graceful_reason(std::uint32_t code) {
  switch (code) {
    case ERRINFO_RPC_INITIATED_DISCONNECT:
    case ERRINFO_RPC_INITIATED_LOGOFF:
      return "server initiated disconnect";
    case ERRINFO_RPC_INITIATED_DISCONNECT_BY_USER:
    case ERRINFO_LOGOFF_BY_USER:
      return "user initiated disconnect";
    default: {
      const char* text = freerdp_get_error_info_string(code);
      return text ? text : fmt::format("error 0x{:08X}", code);
    }
  }
}

std::string write_failure(RdpClient& client) {
  const std::string text = last_error_text(client.instance());
  return text.empty() ? "the connection did not take the input" : text;
}

bool send_ops(freerdp* instance, const std::vector<InputOp>& ops) {
  rdpInput* input = instance->context->input;
  for (const InputOp& op : ops) {
    const BOOL ok = op.kind == InputOp::Kind::Keyboard ? freerdp_input_send_keyboard_event(input, op.flags, op.code)
                                                       : freerdp_input_send_mouse_event(input, op.flags, op.x, op.y);
    if (!ok) return false;
  }
  return true;
}

void run_session(SessionStart start) {
  RdpClient& client = *start.client;
  ClientState& state = client.state();
  freerdp* instance = client.instance();
  state.live = true;
  if (state.picture_ready) {
    state.frames->pump(client.picture());
  } else {
    // Some servers send nothing until the picture changes; ask for the whole desktop once.
    const RECTANGLE_16 whole{0, 0, static_cast<UINT16>(client.desktop_width() - 1),
                             static_cast<UINT16>(client.desktop_height() - 1)};
    rdpUpdate* update = instance->context->update;
    if (update->RefreshRect != nullptr) update->RefreshRect(instance->context, 1, &whole);
  }

  std::optional<std::string> exit_message;
  for (;;) {
    if (start.stop->load()) break;
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    DWORD count = freerdp_get_event_handles(instance->context, handles, MAXIMUM_WAIT_OBJECTS - 2);
    if (count == 0) {
      exit_message = "Session error: no connection to wait on";
      break;
    }
    handles[count++] = start.commands->wake_event();
    handles[count++] = state.frames->wake_event();
    // Changes held back because no page listens yet are offered again a little later.
    const DWORD wait = state.frames->waiting_for_listener() ? kListenerPollMs : INFINITE;
    if (WaitForMultipleObjects(count, handles, FALSE, wait) == WAIT_FAILED) {
      exit_message = "Session error: waiting for the connection failed";
      break;
    }
    if (!freerdp_check_event_handles(instance->context) || freerdp_shall_disconnect(instance)) {
      exit_message = describe_session_end(client);
      break;
    }
    state.frames->pump(client.picture());
    // Everything queued so far, in order; the stop flag is honoured between commands.
    bool closed = false;
    SessionCommand command;
    while (!start.stop->load()) {
      const auto next = start.commands->receive(command);
      if (next == CommandChannel::Next::Empty) break;
      if (next == CommandChannel::Next::Closed) {
        closed = true;
        break;
      }
      if (auto failure = apply_session_command(client, command); !failure.empty()) {
        // Input is written straight to the connection: a failure here is the connection's.
        exit_message = fmt::format("Write failed: {}", failure);
        break;
      }
    }
    if (closed || exit_message) break;
  }

  remove_session_if_own(state.id, start.serial);  // released at once
  // A disconnect that took the entry out announces itself while it holds the handle; the end
  // of the session is told only after it.
  start.handle_gone->wait_for(kDisconnectAnnounceWait);
  emit_status(state.id, "disconnected", exit_message.value_or("Disconnected"));
  start.commands->close_receiving();
  start.client.reset();  // closes the connection
  g_running_threads.fetch_sub(1);
}

}  // namespace

std::string describe_session_end(RdpClient& client) {
  freerdp* instance = client.instance();
  if (const UINT32 info = freerdp_error_info(instance); info != ERRINFO_SUCCESS && info != ERRINFO_NONE) {
    return fmt::format("Server closed the session: {}", graceful_reason(info));
  }
  if (freerdp_shall_disconnect(instance) && last_error_code(instance) == FREERDP_ERROR_SUCCESS) {
    return "Server closed the session: server initiated disconnect";
  }
  const UINT32 code = last_error_code(instance);
  const std::string text = last_error_text(instance);
  if (client.state().reactivating) {
    // The stack gives up on a sequence that stalls without an error of its own.
    if (code == FREERDP_ERROR_SUCCESS) return "Reactivation sequence ended before finalizing";
    return fmt::format("Reactivation failed: {}", text);
  }
  // Errors of the connection itself mean it was lost; any other error is the stack failing to
  // make sense of what the server sent.
  if (code != FREERDP_ERROR_SUCCESS && (code >> 16) == FREERDP_ERROR_ERRBASE_CLASS) {
    return fmt::format("Session error: {}", text);
  }
  return fmt::format("Connection lost: {}", text.empty() ? "the server closed the connection" : text);
}

std::string apply_session_command(RdpClient& client, const SessionCommand& command) {
  if (const auto* key = std::get_if<KeyEvent>(&command)) {
    return send_ops(client.instance(), map_key_event(*key)) ? "" : write_failure(client);
  }
  if (const auto* mouse = std::get_if<MouseEvent>(&command)) {
    const auto ops = map_mouse_event(*mouse, client.desktop_width(), client.desktop_height());
    return send_ops(client.instance(), ops) ? "" : write_failure(client);
  }
  if (std::holds_alternative<RedrawRequest>(command)) {
    if (client.state().picture_ready) client.redraw();
    return {};
  }
  // Resize: the connection has no display-control channel, so the desktop keeps its size.
  return {};
}

void start_session_thread(SessionStart start) {
  g_running_threads.fetch_add(1);
  std::thread(run_session, std::move(start)).detach();
}

int running_session_threads() { return g_running_threads.load(); }

}  // namespace vintral::rdp
