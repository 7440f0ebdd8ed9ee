#include "ssh/sftp_session.h"

#include <optional>

#include "ssh/ssh_error.h"
#include "ssh/ssh_timings.h"

namespace vintral::ssh {
namespace {

// Closes the SFTP channel while the session lock is held.
struct SftpChannel {
  LIBSSH2_SFTP* sftp;
  ~SftpChannel() {
    if (sftp != nullptr) libssh2_sftp_shutdown(sftp);
  }
};

}  // namespace

std::string sftp_failure_cause(const SftpContext& context, int fallback_code) {
  const int code = libssh2_session_last_errno(context.connection.session);
  if (code == LIBSSH2_ERROR_SFTP_PROTOCOL) return sftp_status_cause(libssh2_sftp_last_error(context.sftp));
  return session_error_cause(context.connection.session, fallback_code);
}

std::string sftp_failure(const SftpContext& context, std::string_view step, int fallback_code) {
  return step_failure(step, sftp_failure_cause(context, fallback_code));
}

CommandResult run_sftp_command(const std::string& id, const std::function<CommandResult(SftpContext&)>& work,
                               const std::function<std::optional<CommandResult>()>& before_init) {
  auto sessions = lock_ssh_sessions();
  SshEntry* entry = sessions.find(id);
  if (entry == nullptr) return CommandResult::failure(std::string(kSessionNotFound));
  SshConnection& connection = *entry->session;
  BlockingScope blocking(connection, ssh_timings().command_limit);
  if (before_init) {
    if (auto failure = before_init()) return std::move(*failure);
  }
  std::lock_guard guard(connection.lock);
  SftpChannel channel{libssh2_sftp_init(connection.session)};
  if (channel.sftp == nullptr) {
    return CommandResult::failure(step_failure("SFTP init failed", session_error_cause(connection.session, 0)));
  }
  SftpContext context{connection, channel.sftp, id};
  return work(context);
}

std::optional<CommandResult> refuse_nul_path(std::string_view step, std::string_view path) {
  if (!holds_nul(path)) return std::nullopt;
  return CommandResult::failure(step_failure(step, kNulCause));
}

unsigned path_length(std::string_view path) { return static_cast<unsigned>(path.size()); }

}  // namespace vintral::ssh
