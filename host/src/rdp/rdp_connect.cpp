#include "rdp/rdp_connect.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <freerdp/error.h>
#include <freerdp/freerdp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "lib/events.h"
#include "rdp/connect_control.h"
#include "rdp/known_certs.h"
#include "rdp/payloads.h"
#include "rdp/rdp_client.h"
#include "rdp/rdp_log.h"
#include "rdp/session_registry.h"
#include "rdp/session_task.h"
#include "rdp/socket_handover.h"
#include "rdp/stack_warm_up.h"
#include "rdp/tcp_connect.h"

namespace vintral::rdp {
namespace {

constexpr std::chrono::milliseconds kWarmUpWait{2000};

CommandResult report_error(const std::string& id, std::string message) {
  log_rdp(LogLevel::Error, fmt::format("rdp_connect[{}]: {}", id, message));
  emit_status(id, "error", message);
  return CommandResult::failure(std::move(message));
}

std::string ended_text(ConnectControl& control) {
  if (control.reason() == ConnectControl::Reason::Cancelled) return "Connect cancelled: the session was disconnected";
  return fmt::format("Connect timed out: no answer within {} ms", control.limit().count());
}

// Names the step that failed from how far the stack got.
std::string classify_failure(RdpClient& client) {
  const ClientState& state = client.state();
  if (!state.certificate_error.empty()) return fmt::format("TLS upgrade failed: {}", state.certificate_error);
  std::string cause = last_error_text(client.instance());
  if (cause.empty()) cause = "the server closed the connection";
  if (state.certificate_checked) return fmt::format("RDP handshake failed: {}", cause);
  if (last_error_code(client.instance()) == FREERDP_ERROR_TLS_CONNECT_FAILED) {
    return fmt::format("TLS upgrade failed: {}", cause);
  }
  return fmt::format("Negotiation failed: {}", cause);
}

// Unregisters the connect from the cancel table whatever way it ends.
struct TrackedConnect {
  std::string id;
  std::shared_ptr<ConnectControl> control;
  TrackedConnect(std::string session_id, std::shared_ptr<ConnectControl> c) : id(std::move(session_id)), control(std::move(c)) {
    track_connect(id, control);
  }
  ~TrackedConnect() { untrack_connect(id, control); }
};

}  // namespace

CommandResult rdp_connect(ConnectRequest request) {
  const std::string id = request.id;
  // The id becomes part of event names; one that breaks their rule could never be reported on.
  if (!is_valid_event_name(status_event_name(id))) {
    wipe(request.password);
    return CommandResult::failure(
        "Invalid session id: only letters, digits, '-', '/', ':' and '_' are allowed");
  }
  if (get_session(id)) {
    wipe(request.password);
    return CommandResult::failure(fmt::format("Session {} is already connected", id));
  }

  start_stack_warm_up();  // usually done long before: it starts when the stack is loaded
  RdpConnectSettings config;
  build_connector_config(config, std::move(request.username), std::move(request.password), std::move(request.domain),
                         request.width, request.height, request.color_depth, request.lossy, request.visual_effects,
                         request.audio);
  emit_status(id, "connecting", std::nullopt);

  TrackedConnect tracked(id, std::make_shared<ConnectControl>(connect_time_limit()));
  ConnectControl& control = *tracked.control;

  const std::string address = fmt::format("{}:{}", request.host, request.port);
  auto connected = tcp_connect(request.host, request.port, control);
  if (auto* error = std::get_if<std::string>(&connected)) {
    if (control.ended()) return report_error(id, ended_text(control));
    std::string message = fmt::format("Could not reach {}: {}", address, *error);
    emit_status(id, "error", message);
    return CommandResult::failure(std::move(message));
  }
  const int fd = std::get<int>(connected);

  sockaddr_storage local{};
  socklen_t local_len = sizeof(local);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) != 0) {
    const int err = errno;
    ::close(fd);
    return report_error(id, fmt::format("No local address: {} (os error {})", std::strerror(err), err));
  }

  // Only a local handshake inside this process is waited for, and not for long.
  if (!wait_for_stack_warm_up(kWarmUpWait)) {
    log_rdp(LogLevel::Warn, fmt::format("rdp_connect[{}]: the stack's warm-up is still running", id));
  }
  std::optional<HandedOverSocket> handed = HandedOverSocket::take(fd);
  const int number = handed ? handed->number() : fd;
  auto client = RdpClient::create(id, request.host, request.port);
  if (!client || !apply_connector_settings(config, number, client->instance()->context->settings)) {
    ::close(number);  // the stack never took it over
    return report_error(id, "Negotiation failed: the protocol stack could not be set up");
  }
  client->keep_handed_over(std::move(handed));
  client->state().credentials = &config;
  control.watch_socket(number);  // from here the stack owns the socket and closes it
  const bool ok = connect_client(*client);
  control.stop_watching();
  client->state().credentials = nullptr;
  wipe(config.password);
  client->wipe_stack_credentials();

  if (!ok || control.ended()) {
    std::string message = control.ended() ? ended_text(control) : classify_failure(*client);
    client.reset();
    return report_error(id, std::move(message));
  }
  if (const std::string& pin = client->state().certificate_to_pin; !pin.empty()) {
    // The connection stands: the certificate it was made with is the one to expect from now on.
    const ClientState& state = client->state();
    if (auto error = record_certificate(state.known_certs_path, state.host, state.port, pin); !error.empty()) {
      log_rdp(LogLevel::Warn, fmt::format("rdp[{}]: certificate not recorded: {}", id, error));
    }
  }

  auto channel = std::make_shared<CommandChannel>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto handle = std::make_shared<RdpSessionHandle>();
  handle->id = id;
  handle->serial = next_session_serial();
  handle->stop = stop;
  handle->commands = std::make_shared<CommandSender>(channel);
  handle->gone = std::make_shared<HandleGone>();
  auto handle_gone = handle->gone;
  const std::uint64_t serial = handle->serial;
  insert_session(id, std::move(handle));
  // A disconnect that came after the handshake but before the entry existed found only this
  // connect to cancel: it ends here instead of leaving a session nobody asked for.
  if (control.ended()) {
    remove_session_if_own(id, serial);
    client.reset();
    return report_error(id, ended_text(control));
  }

  emit_resize(id, client->desktop_width(), client->desktop_height());
  emit_status(id, "connected", std::nullopt);
  start_session_thread(SessionStart{std::move(client), std::move(channel), std::move(stop), serial, std::move(handle_gone)});
  return CommandResult::success();
}

}  // namespace vintral::rdp
