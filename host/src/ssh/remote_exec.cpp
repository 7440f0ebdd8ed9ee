/*
 * Runs commands on recorded SSH sessions and turns what they print into results for the caller.
 * Both ssh_execute and ssh_get_stats look the session up by id and go through run_command, which
 * gives back either a failure text or the bytes of the two streams. They differ in strictness: the
 * first fails on a broken stream or bad UTF-8, the second works with whatever arrived. run_command
 * takes the connection's lock afresh for each step and lets go of it while waiting for data.
 * ssh_disconnect takes the session out of the table before it closes the connection.
 */
#include "ssh/remote_exec.h"

#include <array>
#include <chrono>
#include <optional>

#include "ssh/server_stats.h"
#include "ssh/session_table.h"
#include "ssh/ssh_error.h"
#include "ssh/ssh_timings.h"
#include "ssh/utf8_text.h"

namespace vintral::ssh {
namespace {

using Clock = std::chrono::steady_clock;

// Each stream carries its own failure beside its bytes, so text read before a failure is kept.
struct ExecOutput {
  std::string out;
  std::string err;
  std::optional<std::string> out_failure;  // cause
  std::optional<std::string> err_failure;
};

// Runs `command` on a new exec channel and reads standard output and standard error in turns until
// both end, so a command that fills one stream never stalls on the other. Returns the failure text
// of the open or exec step, or the output.
std::variant<ExecOutput, std::string> run_command(const ConnectionPtr& connection, std::string_view command,
                                                  std::string_view exec_step) {
  if (holds_nul(command)) return step_failure(exec_step, kNulCause);
  SshConnection& c = *connection;
  const auto limit = ssh_timings().command_limit;
  // Declared before the channel handle, so it is destroyed after it: the handle's clean-up still
  // runs inside the blocking scope.
  BlockingScope blocking(c, limit);

  LIBSSH2_CHANNEL* raw = nullptr;
  {
    std::lock_guard guard(c.lock);
    raw = libssh2_channel_open_session(c.session);
    if (raw == nullptr) return step_failure("Channel open failed", session_error_cause(c.session, 0));
  }
  ChannelHandle channel(connection, raw);
  {
    std::lock_guard guard(c.lock);
    // The 4 is the length of "exec". The command goes with its own length too, as a string_view
    // need not end in a NUL.
    const int rc = libssh2_channel_process_startup(raw, "exec", 4, command.data(), static_cast<unsigned>(command.size()));
    if (rc != 0) return step_failure(exec_step, session_error_cause(c.session, rc));
  }

  ExecOutput output;
  bool out_done = false, err_done = false;
  std::array<char, 32768> buffer{};
  // This limits silence, not total run time, since progress moves it on. With a limit of 10 s, a
  // command that prints every 9 s does not time out.
  auto deadline = Clock::now() + limit;
  while (!(out_done && err_done)) {
    bool progress = false;
    {
      std::lock_guard guard(c.lock);
      // Non-blocking inside the command's blocking scope: the reader still stays away (the switch
      // is on), and neither stream can hold up the other.
      libssh2_session_set_blocking(c.session, 0);
      const auto drain = [&](int stream, std::string& into, bool& done, std::optional<std::string>& failure) {
        while (!done) {
          const ssize_t n = libssh2_channel_read_ex(raw, stream, buffer.data(), buffer.size());
          // Nothing to read for now: done stays false, so a later round tries this stream again.
          if (n == LIBSSH2_ERROR_EAGAIN) return;
          if (n < 0) {
            failure = session_error_cause(c.session, static_cast<int>(n));
            done = true;
          } else if (n == 0) {
            done = true;
          } else {
            into.append(buffer.data(), static_cast<std::size_t>(n));
          }
          // The end of a stream and a failure count as progress too, so the loop checks its
          // condition again without waiting first.
          progress = true;
        }
      };
      drain(0, output.out, out_done, output.out_failure);
      drain(SSH_EXTENDED_DATA_STDERR, output.err, err_done, output.err_failure);
      // The mode belongs to the whole session, so it is put back before the lock is released and
      // another thread can use the session.
      libssh2_session_set_blocking(c.session, 1);
    }
    if (progress) {
      deadline = Clock::now() + limit;
      continue;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      const std::string cause = "[Session(-9)] timed out waiting for the command's output";
      // Only a stream still open gets the cause. If standard output had ended and standard error
      // had not, just err_failure is set and the output stays usable.
      if (!out_done) output.out_failure = cause;
      if (!err_done) output.err_failure = cause;
      break;
    }
    // Sleeps without the lock, for at most 200 ms: with 5 s left it waits up to 200 ms, with 50 ms
    // left up to 50 ms.
    wait_for_socket(c, std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                                std::chrono::milliseconds(200)));
  }
  // Skipped after a timeout, when the command may still be running.
  if (out_done && err_done) {
    std::lock_guard guard(c.lock);
    libssh2_channel_wait_closed(raw);  // a failure here changes nothing
  }
  return output;
}

}  // namespace

// Success means that the output could be read: the exit status is not looked at. Standard output
// is checked before standard error, so its failure is the one reported when both fail.
CommandResult ssh_execute(const std::string& id, const std::string& command) {
  const std::optional<SshEntry> entry = find_ssh_session(id);
  if (!entry) return CommandResult::failure(std::string(kSessionNotFound));
  auto ran = run_command(entry->session, command, "Exec failed");
  if (auto* failure = std::get_if<std::string>(&ran)) return CommandResult::failure(std::move(*failure));
  auto& output = std::get<ExecOutput>(ran);
  constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";
  if (output.out_failure) return CommandResult::failure(step_failure("Read failed", *output.out_failure));
  if (utf8_error(output.out)) return CommandResult::failure(step_failure("Read failed", kNotUtf8));
  if (output.err_failure) return CommandResult::failure(step_failure("Stderr read failed", *output.err_failure));
  if (utf8_error(output.err)) return CommandResult::failure(step_failure("Stderr read failed", kNotUtf8));
  // Standard error is returned only when standard output is empty. With "a" on the first and
  // "warn" on the second, the answer is "a".
  if (output.out.empty() && !output.err.empty()) return CommandResult::success(Json(std::move(output.err)));
  return CommandResult::success(Json(std::move(output.out)));
}

CommandResult ssh_get_stats(const std::string& id) {
  const std::optional<SshEntry> entry = find_ssh_session(id);
  if (!entry) return CommandResult::failure(std::string(kSessionNotFound));
  auto ran = run_command(entry->session, kStatsScript, "Stats exec failed");
  if (auto* failure = std::get_if<std::string>(&ran)) return CommandResult::failure(std::move(*failure));
  // Whatever was read counts; output that is not UTF-8 counts as none.
  auto& output = std::get<ExecOutput>(ran);
  // The view points into `ran`, which has to outlive the parsing.
  const std::string_view text = utf8_error(output.out) ? std::string_view() : std::string_view(output.out);
  return CommandResult::success(server_stats_json(parse_server_stats(text)));
}

// An unknown id is a success, so a repeated disconnect does no harm.
CommandResult ssh_disconnect(const std::string& id) {
  SshEntry entry;
  {
    auto sessions = lock_ssh_sessions();
    auto it = sessions.map().find(id);
    if (it == sessions.map().end()) return CommandResult::success();
    // Taken out under the table lock, but closed after it is released, so a slow goodbye does not
    // hold up other users of the table.
    entry = std::move(it->second);
    sessions.map().erase(it);
  }
  send_goodbye_and_shut(*entry.session);
  return CommandResult::success();
}

}  // namespace vintral::ssh
