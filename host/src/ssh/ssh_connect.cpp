#include "ssh/ssh_connect.h"

#include <unistd.h>

#include <fmt/format.h>

#include "ssh/auth_prompts.h"
#include "ssh/known_hosts.h"
#include "ssh/session_table.h"
#include "ssh/ssh_error.h"
#include "ssh/ssh_timings.h"
#include "ssh/tcp_connect.h"

namespace vintral::ssh {
namespace {

std::string trim(std::string_view text) {
  constexpr std::string_view kBlank = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlank);
  return std::string(text.substr(first, last - first + 1));
}

// How one password attempt ended: accepted, rejected by the server, or broken off (socket error,
// time-out, disconnect) with the cause.
struct PasswordOutcome {
  bool accepted = false;
  std::optional<std::string> broken;
};

// One password attempt; a text the library cannot take whole counts as rejected without sending it.
PasswordOutcome try_password(LIBSSH2_SESSION* session, const std::string& user, const SecretText& password) {
  if (holds_nul(password.value())) return {};
  const int rc = libssh2_userauth_password_ex(session, user.data(), static_cast<unsigned>(user.size()),
                                              password.value().data(), static_cast<unsigned>(password.value().size()),
                                              nullptr);
  if (rc == 0) return {libssh2_userauth_authenticated(session) != 0, std::nullopt};
  if (rc == LIBSSH2_ERROR_AUTHENTICATION_FAILED || rc == LIBSSH2_ERROR_PASSWORD_EXPIRED) return {};
  return {false, step_failure("Authentication failed", session_error_cause(session, rc))};
}

std::optional<std::string> password_login(ConnectRequest& request, LIBSSH2_SESSION* session, const std::string& user) {
  if (holds_nul(user)) return step_failure("Authentication failed", kNulCause);
  if (request.password && !request.password->empty()) {
    const PasswordOutcome outcome = try_password(session, user, *request.password);
    if (outcome.accepted) return std::nullopt;
    if (outcome.broken) return outcome.broken;
  }
  request.password.reset();
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SecretText answer =
        prompt_user(request.id, attempt == 1 ? "Password: " : "Authentication failed. Password: ", false);
    if (answer.empty()) return std::string("Password is required to connect");
    const PasswordOutcome outcome = try_password(session, user, answer);
    if (outcome.accepted) return std::nullopt;
    if (outcome.broken) return outcome.broken;
  }
  return std::string("Authentication failed after several attempts");
}

// Asks the server which login methods it takes for `user`. nullopt when password login may go on
// (or the server let the user in without one); otherwise the failure text.
std::optional<std::string> check_password_offered(LIBSSH2_SESSION* session, const std::string& user) {
  if (holds_nul(user)) return step_failure("Authentication failed", kNulCause);
  const char* listed = libssh2_userauth_list(session, user.data(), static_cast<unsigned>(user.size()));
  if (listed == nullptr) {
    if (libssh2_userauth_authenticated(session) != 0) return std::nullopt;
    return step_failure("Authentication failed", session_error_cause(session, 0));
  }
  const std::string methods(listed);
  std::string_view rest(methods);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    if (rest.substr(0, comma) == "password") return std::nullopt;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return fmt::format("Authentication failed: the server does not accept password login (it offers: {})",
                     methods.empty() ? std::string("none") : methods);
}

std::optional<std::string> key_login(ConnectRequest& request, LIBSSH2_SESSION* session, const std::string& user) {
  if (!request.private_key) return std::string("Private key required for key auth");
  const std::string& key = request.private_key->value();
  if (holds_nul(user) || holds_nul(key)) return step_failure("Key auth failed", kNulCause);
  const int rc = libssh2_userauth_publickey_frommemory(session, user.data(), user.size(), nullptr, 0, key.data(),
                                                       key.size(), nullptr);
  request.private_key.reset();
  if (rc != 0) return step_failure("Key auth failed", session_error_cause(session, rc));
  return std::nullopt;
}

// The key the server presents when any key type may be offered: a second handshake that ends right
// after the key exchange, so nothing of the user's reaches the server. nullopt when it fails.
std::optional<std::string> offered_host_key(const ConnectRequest& request, const SshTimings& timings) {
  TcpConnectResult tcp = tcp_connect(request.host, request.port, timings);
  if (tcp.socket < 0) return std::nullopt;
  LIBSSH2_SESSION* raw = libssh2_session_init();
  if (raw == nullptr) {
    ::close(tcp.socket);
    return std::nullopt;
  }
  SshConnection connection(raw, tcp.socket);
  libssh2_session_set_blocking(raw, 1);
  libssh2_session_set_timeout(raw, static_cast<long>(timings.handshake_limit.count()));
  if (libssh2_session_handshake(raw, tcp.socket) != 0) return std::nullopt;
  auto offered = describe_host_key(raw);
  libssh2_session_set_timeout(raw, static_cast<long>(timings.goodbye_limit.count()));
  libssh2_session_disconnect(raw, "");
  return offered;
}

// Runs every step up to an authenticated connection; the failure text otherwise.
std::variant<ConnectionPtr, std::string> open_connection(ConnectRequest& request) {
  const SshTimings timings = ssh_timings();
  if (holds_nul(request.host)) return step_failure("TCP connect failed", kNulCause);
  TcpConnectResult tcp = tcp_connect(request.host, request.port, timings);
  if (tcp.socket < 0) return step_failure("TCP connect failed", tcp.error);

  ensure_library_started();
  LIBSSH2_SESSION* raw = libssh2_session_init();
  if (raw == nullptr) {
    ::close(tcp.socket);
    return step_failure("Session create failed", fmt::format("[Session({})] unable to allocate a session", LIBSSH2_ERROR_ALLOC));
  }
  auto connection = std::make_shared<SshConnection>(raw, tcp.socket);
  LIBSSH2_SESSION* session = connection->session;
  libssh2_session_set_blocking(session, 1);

  // Offer only the key type already recorded for this server, so a server that also has keys of
  // other types cannot pass a changed key off as a new one.
  PinnedMethods pinned = recorded_host_key_methods(session, request.host, request.port);
  if (pinned.failure) return *pinned.failure;
  if (!pinned.methods.empty()) {
    // Without the pin a changed key could pass as new: a preference the library refuses fails closed.
    if (const int rc = libssh2_session_method_pref(session, LIBSSH2_METHOD_HOSTKEY, pinned.methods.c_str()); rc != 0) {
      return step_failure("Host key check failed", session_error_cause(session, rc));
    }
  }

  libssh2_session_set_timeout(session, static_cast<long>(timings.handshake_limit.count()));
  if (const int rc = libssh2_session_handshake(session, tcp.socket); rc != 0) {
    // With the key type pinned, a failed key exchange means the server no longer offers that type.
    if (rc == LIBSSH2_ERROR_KEX_FAILURE && !pinned.methods.empty()) {
      return changed_key_type_failure(request.host, request.port, pinned.methods, offered_host_key(request, timings));
    }
    return step_failure("SSH handshake failed", session_error_cause(session, rc));
  }
  if (auto refused = verify_host_key(session, request.host, request.port)) return *refused;

  std::string user = request.username;
  if (trim(user).empty()) {
    SecretText answer = prompt_user(request.id, "login as: ", true);
    user = trim(answer.value());
    if (user.empty()) return std::string("A username is required to connect");
  }

  libssh2_session_set_timeout(session, static_cast<long>(timings.login_limit.count()));
  std::optional<std::string> failure;
  if (request.auth_method == "key") {
    failure = key_login(request, session, user);
  } else if (request.auth_method == "password") {
    failure = check_password_offered(session, user);
    if (!failure && libssh2_userauth_authenticated(session) == 0) failure = password_login(request, session, user);
  } else {
    failure = fmt::format("Unknown auth method: {}", request.auth_method);
  }
  if (failure) return *failure;
  if (libssh2_userauth_authenticated(session) == 0) return std::string("Authentication failed");
  libssh2_session_set_timeout(session, 0);
  return connection;
}

}  // namespace

CommandResult ssh_connect(ConnectRequest request) {
  auto opened = open_connection(request);
  forget_answered_prompt(request.id);
  request.password.reset();
  request.private_key.reset();
  if (auto* failure = std::get_if<std::string>(&opened)) return CommandResult::failure(std::move(*failure));

  SshEntry replaced;
  {
    auto sessions = lock_ssh_sessions();
    auto& slot = sessions.map()[request.id];
    replaced = std::move(slot);
    slot = SshEntry{std::get<ConnectionPtr>(opened), std::make_shared<Scrollback>(), nullptr};
  }
  // The older session under this id ends, so its shell's output stops rather than mixing in.
  if (replaced.session) send_goodbye_and_shut(*replaced.session);
  return CommandResult::success();
}

bool ssh_is_connected(const std::string& id) {
  auto sessions = lock_ssh_sessions();
  return sessions.find(id) != nullptr;
}

}  // namespace vintral::ssh
