#include "ssh/shell.h"

#include "ssh/session_table.h"
#include "ssh/shell_reader.h"
#include "ssh/ssh_error.h"
#include "ssh/ssh_timings.h"
#include "ssh/utf8_text.h"

namespace vintral::ssh {
namespace {

constexpr std::string_view kTerminalType = "xterm-256color";

}  // namespace

namespace {

CommandResult scrollback_of(const SshEntry& entry) {
  std::lock_guard guard(entry.output->lock);
  return CommandResult::success(Json(utf8_lossy(entry.output->text())));
}

}  // namespace

CommandResult ssh_shell_open(const std::string& id) {
  const std::optional<SshEntry> entry = find_ssh_session(id);
  if (!entry) return CommandResult::failure(std::string(kSessionNotFound));
  if (entry->shell) return scrollback_of(*entry);

  SshConnection& connection = *entry->session;
  std::shared_ptr<ShellChannel> shell;
  {
    BlockingScope blocking(connection, ssh_timings().command_limit);
    std::lock_guard guard(connection.lock);
    LIBSSH2_SESSION* session = connection.session;
    LIBSSH2_CHANNEL* raw = libssh2_channel_open_session(session);
    if (raw == nullptr) {
      return CommandResult::failure(step_failure("Channel open failed", session_error_cause(session, 0)));
    }
    int rc = libssh2_channel_request_pty_ex(raw, kTerminalType.data(), static_cast<unsigned>(kTerminalType.size()),
                                            nullptr, 0, 80, 24, 0, 0);
    std::string failure;
    if (rc != 0) {
      failure = step_failure("PTY request failed", session_error_cause(session, rc));
    } else if ((rc = libssh2_channel_shell(raw)) != 0) {
      failure = step_failure("Shell request failed", session_error_cause(session, rc));
    }
    if (!failure.empty()) {
      libssh2_channel_free(raw);
      return CommandResult::failure(std::move(failure));
    }
    shell = std::make_shared<ShellChannel>(entry->session, raw);
  }
  // The channel was opened without the table lock; enter it only if the session is still the one
  // it was opened on and no shell came first (an unused channel is freed outside the lock).
  std::optional<SshEntry> current;
  bool entered = false;
  {
    auto sessions = lock_ssh_sessions();
    SshEntry* now = sessions.find(id);
    if (now != nullptr && now->session == entry->session && !now->shell) {
      now->shell = shell;
      entered = true;
    } else if (now != nullptr) {
      current = *now;
    }
  }
  if (!entered) {
    if (current && current->session == entry->session && current->shell) return scrollback_of(*current);
    return CommandResult::failure(std::string(kSessionNotFound));
  }
  start_shell_reader(std::move(shell), entry->output, id);
  return CommandResult::success(Json(""));
}

namespace {

// Finds the open shell of `id` (or the failure text); the table lock is held for the lookup only.
std::variant<std::shared_ptr<ShellChannel>, CommandResult> find_shell(const std::string& id) {
  const std::optional<SshEntry> entry = find_ssh_session(id);
  if (!entry) return CommandResult::failure(std::string(kSessionNotFound));
  if (!entry->shell) return CommandResult::failure("Shell not open");
  return entry->shell;
}

}  // namespace

CommandResult ssh_shell_write(const std::string& id, const std::string& data) {
  auto found = find_shell(id);
  if (auto* failure = std::get_if<CommandResult>(&found)) return std::move(*failure);
  auto& shell = *std::get<std::shared_ptr<ShellChannel>>(found);
  SshConnection& connection = shell.channel.connection();

  BlockingScope blocking(connection, ssh_timings().command_limit);
  std::lock_guard channel_guard(shell.lock);
  std::size_t written = 0;
  while (written < data.size()) {
    ssize_t rc = 0;
    {
      std::lock_guard guard(connection.lock);
      rc = libssh2_channel_write(shell.channel.get(), data.data() + written, data.size() - written);
      if (rc < 0 && rc != LIBSSH2_ERROR_EAGAIN) {
        return CommandResult::failure(step_failure("Write failed", session_error_cause(connection.session, static_cast<int>(rc))));
      }
    }
    if (rc == 0) return CommandResult::failure(step_failure("Write failed", "failed to write whole buffer"));
    if (rc > 0) written += static_cast<std::size_t>(rc);
  }
  // No flush: the library's flush discards incoming data that the reader has not taken yet.
  return CommandResult::success();
}

CommandResult ssh_shell_resize(const std::string& id, std::uint32_t cols, std::uint32_t rows) {
  auto found = find_shell(id);
  if (auto* failure = std::get_if<CommandResult>(&found)) return std::move(*failure);
  auto& shell = *std::get<std::shared_ptr<ShellChannel>>(found);
  SshConnection& connection = shell.channel.connection();

  BlockingScope blocking(connection, ssh_timings().command_limit);
  std::lock_guard channel_guard(shell.lock);
  std::lock_guard guard(connection.lock);
  // The library takes the size as int; larger values are passed on as the wire's 32-bit field.
  const int rc = libssh2_channel_request_pty_size_ex(shell.channel.get(), static_cast<int>(cols),
                                                     static_cast<int>(rows), 0, 0);
  if (rc != 0) return CommandResult::failure(step_failure("Resize failed", session_error_cause(connection.session, rc)));
  return CommandResult::success();
}

}  // namespace vintral::ssh
