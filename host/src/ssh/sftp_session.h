#pragma once

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <functional>
#include <string>
#include <string_view>

#include "lib/command_result.h"
#include "ssh/session_table.h"

namespace vintral::ssh {

// What an SFTP command's work sees: the session (its lock held for the whole command), and the
// SFTP channel opened for this one command.
struct SftpContext {
  SshConnection& connection;
  LIBSSH2_SFTP* sftp;
  const std::string& id;
};

// The cause of the last failure: "[SFTP(n)] description" for a status the server returned,
// otherwise the session's "[Session(n)] description".
std::string sftp_failure_cause(const SftpContext& context, int fallback_code);
std::string sftp_failure(const SftpContext& context, std::string_view step, int fallback_code);

// The common frame of every SFTP command: table lock, lookup ("Session not found"), blocking mode
// for the whole command, `before_init` (may fail the command first), a fresh SFTP channel ("SFTP
// init failed: {}"), `work`, then the channel closed and the session back to non-blocking.
CommandResult run_sftp_command(const std::string& id, const std::function<CommandResult(SftpContext&)>& work,
                               const std::function<std::optional<CommandResult>()>& before_init = {});

// A remote file or directory handle, closed when it goes (the session lock is already held).
class SftpHandle {
 public:
  explicit SftpHandle(LIBSSH2_SFTP_HANDLE* handle) : handle_(handle) {}
  ~SftpHandle() {
    if (handle_ != nullptr) libssh2_sftp_close_handle(handle_);
  }
  SftpHandle(const SftpHandle&) = delete;
  SftpHandle& operator=(const SftpHandle&) = delete;
  LIBSSH2_SFTP_HANDLE* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  LIBSSH2_SFTP_HANDLE* handle_;
};

// Paths holding NUL cannot be handed to the server intact (it would wait for the rest).
std::optional<CommandResult> refuse_nul_path(std::string_view step, std::string_view path);

unsigned path_length(std::string_view path);

}  // namespace vintral::ssh
