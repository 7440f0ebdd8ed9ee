#include "ssh/shell.h"

#include <algorithm>

#include "lib/events.h"

#include "ssh/session_table.h"
#include "ssh/shell_reader.h"
#include "ssh/ssh_error.h"
#include "ssh/ssh_timings.h"
#include "ssh/utf8_text.h"

namespace vintral::ssh {
namespace {

constexpr std::string_view kTerminalType = "xterm-256color";
constexpr std::string_view kShellEnded = "Shell has ended";

// A view attaching to a shell that is already open: the scrollback, and on the output's event
// stream a seam marker ({"seam": true}) at the point where the scrollback ends, so the view knows
// which of the events it already holds are in the scrollback and which come after it.
CommandResult reattach(const std::string& id, const SshEntry& entry) {
  ShellFlow& flow = *entry.shell->flow;
  std::lock_guard guard(entry.output->lock);
  std::string_view text = entry.output->text();
  {
    std::lock_guard flow_guard(flow.lock);
    // The start of a character whose rest is still on the way goes out with the next event.
    if (!flow.ended) text.remove_suffix(incomplete_utf8_tail(text));
    // Whatever the earlier view had not acknowledged, it never will: the new view starts afresh.
    flow.unacknowledged = 0;
  }
  flow.wake();
  emit_event_json("ssh-data-" + id, R"({"seam":true})");
  return CommandResult::success(Json(utf8_lossy(text)));
}

}  // namespace

CommandResult ssh_shell_open(const std::string& id) {
  const std::optional<SshEntry> entry = find_ssh_session(id);
  if (!entry) return CommandResult::failure(std::string(kSessionNotFound));
  if (entry->shell) return reattach(id, *entry);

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
    if (current && current->session == entry->session && current->shell) return reattach(id, *current);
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
  ShellFlow& flow = *std::get<std::shared_ptr<ShellChannel>>(found)->flow;
  {
    std::lock_guard guard(flow.lock);
    if (flow.ended) return CommandResult::failure(std::string(kShellEnded));
    // The shell's I/O thread writes it as the server's window allows, between reads of the output.
    flow.input.append(data);
  }
  if (!data.empty()) flow.wake();
  return CommandResult::success();
}

CommandResult ssh_shell_resize(const std::string& id, std::uint32_t cols, std::uint32_t rows) {
  auto found = find_shell(id);
  if (auto* failure = std::get_if<CommandResult>(&found)) return std::move(*failure);
  ShellFlow& flow = *std::get<std::shared_ptr<ShellChannel>>(found)->flow;
  {
    std::lock_guard guard(flow.lock);
    if (flow.ended) return CommandResult::failure(std::string(kShellEnded));
    flow.size = ShellFlow::Size{cols, rows};
  }
  flow.wake();
  return CommandResult::success();
}

CommandResult ssh_shell_ack(const std::string& id, std::uint32_t units) {
  auto found = find_shell(id);
  if (auto* failure = std::get_if<CommandResult>(&found)) return std::move(*failure);
  ShellFlow& flow = *std::get<std::shared_ptr<ShellChannel>>(found)->flow;
  bool resume = false;
  {
    std::lock_guard guard(flow.lock);
    const std::size_t before = flow.unacknowledged;
    flow.unacknowledged -= std::min<std::size_t>(flow.unacknowledged, units);
    resume = before > ShellFlow::kLowMark && flow.unacknowledged <= ShellFlow::kLowMark;
  }
  if (resume) flow.wake();
  return CommandResult::success();
}

}  // namespace vintral::ssh
