/*
 * Gives each SFTP command its frame: the session lookup, a channel of its own, the lock and time
 * limit around library calls, the failure text and the closing. In run_sftp_command the order of
 * the locals matters: they are destroyed in reverse, so the channel is closed while the
 * BlockingScope still stands and the copied entry still keeps the connection.
 */
#include "ssh/sftp_session.h"

#include <sys/socket.h>

#include <optional>

#include "ssh/ssh_error.h"
#include "ssh/ssh_timings.h"

namespace vintral::ssh {
namespace {

// Closes the SFTP channel when the command ends.
struct SftpChannel {
  SshConnection& connection;
  LIBSSH2_SFTP* sftp;
  ~SftpChannel() {
    if (sftp != nullptr) close_briefly(connection, [this] { return libssh2_sftp_shutdown(sftp); });
  }
};

}  // namespace

std::unique_lock<std::mutex> SftpContext::call() const {
  std::unique_lock held(connection.lock);
  // The timeout belongs to the session, not to one call, so it is set anew under each lock:
  // close_briefly may have left its own limit there.
  libssh2_session_set_timeout(connection.session, static_cast<long>(ssh_timings().sftp_limit.count()));
  return held;
}

void close_briefly(SshConnection& connection, const std::function<int()>& close) {
  std::lock_guard guard(connection.lock);
  libssh2_session_set_timeout(connection.session, static_cast<long>(ssh_timings().goodbye_limit.count()));
  const int rc = close();
  // These two codes mean the close is still unfinished; after any other result it is not tried
  // again.
  if (rc != LIBSSH2_ERROR_TIMEOUT && rc != LIBSSH2_ERROR_EAGAIN) return;
  ::shutdown(connection.socket, SHUT_RDWR);
  close();
}

std::string sftp_failure_cause(const SftpContext& context, int fallback_code) {
  const int code = libssh2_session_last_errno(context.connection.session);
  // Only this code means that the server answered with a status; otherwise the SFTP error could be
  // left from an earlier call.
  if (code == LIBSSH2_ERROR_SFTP_PROTOCOL) return sftp_status_cause(libssh2_sftp_last_error(context.sftp));
  return session_error_cause(context.connection.session, fallback_code);
}

std::string sftp_failure(const SftpContext& context, std::string_view step, int fallback_code) {
  return step_failure(step, sftp_failure_cause(context, fallback_code));
}

CommandResult run_sftp_command(const std::string& id, const std::function<CommandResult(SftpContext&)>& work,
                               const std::function<std::optional<CommandResult>()>& before_init) {
  const std::optional<SshEntry> entry = find_ssh_session(id);
  if (!entry) return CommandResult::failure(std::string(kSessionNotFound));
  SshConnection& connection = *entry->session;  // the copied entry keeps the connection alive
  BlockingScope blocking(connection, ssh_timings().sftp_limit);
  // Runs after the lookup, so an unknown id is reported first, and before the channel is opened,
  // so a failure here leaves no channel to close.
  if (before_init) {
    if (auto failure = before_init()) return std::move(*failure);
  }
  SftpContext context{connection, nullptr, id};
  {
    auto held = context.call();
    context.sftp = libssh2_sftp_init(connection.session);
    if (context.sftp == nullptr) {
      return CommandResult::failure(step_failure("SFTP init failed", session_error_cause(connection.session, 0)));
    }
  }
  // Created once the block above has released the lock, which the destructor takes again.
  SftpChannel channel{connection, context.sftp};
  return work(context);
}

std::optional<std::string> open_remote(const SftpContext& context, SftpHandle& handle, std::string_view path,
                                       unsigned long flags, long mode, int type, std::string_view step) {
  auto held = context.call();
  handle.set(libssh2_sftp_open_ex(context.sftp, path.data(), path_length(path), flags, mode, type));
  if (handle.get() == nullptr) return sftp_failure(context, step, 0);
  return std::nullopt;
}

std::optional<CommandResult> refuse_nul_path(std::string_view step, std::string_view path) {
  if (!holds_nul(path)) return std::nullopt;
  return CommandResult::failure(step_failure(step, kNulCause));
}

unsigned path_length(std::string_view path) { return static_cast<unsigned>(path.size()); }

}  // namespace vintral::ssh
