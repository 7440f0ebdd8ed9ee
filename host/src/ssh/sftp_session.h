#pragma once

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lib/command_result.h"
#include "ssh/session_table.h"

namespace vintral::ssh {

// What an SFTP command's work sees: the session and the SFTP channel opened for this one command.
// The session lock is taken for each library call only (call()), so a shell write or another
// command of the same session is never held up for a whole transfer.
struct SftpContext {
  SshConnection& connection;
  LIBSSH2_SFTP* sftp;
  const std::string& id;
  // Holds the session lock for one library call and sets that call's limit (the longest wait for
  // the server). Failure causes must be read while it is still held.
  std::unique_lock<std::mutex> call() const;
};

// The cause of the last failure: "[SFTP(n)] description" for a status the server returned,
// otherwise the session's "[Session(n)] description".
std::string sftp_failure_cause(const SftpContext& context, int fallback_code);
std::string sftp_failure(const SftpContext& context, std::string_view step, int fallback_code);

// The common frame of every SFTP command: lookup ("Session not found"), blocking mode for the
// whole command, `before_init` (may fail the command first), a fresh SFTP channel ("SFTP
// init failed: {}"), `work`, then the channel closed and the session back to non-blocking.
CommandResult run_sftp_command(const std::string& id, const std::function<CommandResult(SftpContext&)>& work,
                               const std::function<std::optional<CommandResult>()>& before_init = {});

// Runs `close` (a library close returning its code) under the session lock with a short limit:
// after a server went silent, closing must not wait as long again. When even that times out the
// connection is given up: its socket is shut and `close` runs once more, which then ends at once
// and frees what it holds (a close cut short by the limit would keep it for good).
void close_briefly(SshConnection& connection, const std::function<int()>& close);

// A remote file or directory handle (see open_remote), closed when it goes.
class SftpHandle {
 public:
  explicit SftpHandle(const SftpContext& context) : connection_(context.connection) {}
  ~SftpHandle() {
    if (handle_ != nullptr) close_briefly(connection_, [this] { return libssh2_sftp_close_handle(handle_); });
  }
  SftpHandle(const SftpHandle&) = delete;
  SftpHandle& operator=(const SftpHandle&) = delete;
  LIBSSH2_SFTP_HANDLE* get() const { return handle_; }
  void set(LIBSSH2_SFTP_HANDLE* handle) { handle_ = handle; }

 private:
  SshConnection& connection_;
  LIBSSH2_SFTP_HANDLE* handle_ = nullptr;
};

// Opens `path` into `handle` (flags, mode and type as for libssh2_sftp_open_ex); the failure text
// under `step` otherwise.
std::optional<std::string> open_remote(const SftpContext& context, SftpHandle& handle, std::string_view path,
                                       unsigned long flags, long mode, int type, std::string_view step);

// Paths holding NUL cannot be handed to the server intact (it would wait for the rest).
std::optional<CommandResult> refuse_nul_path(std::string_view step, std::string_view path);

unsigned path_length(std::string_view path);

}  // namespace vintral::ssh
