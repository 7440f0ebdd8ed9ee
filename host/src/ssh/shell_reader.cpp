#include "ssh/shell_reader.h"

#include <fmt/format.h>

#include <chrono>
#include <thread>
#include <vector>

#include "lib/events.h"
#include "ssh/diagnostics.h"
#include "ssh/utf8_text.h"

namespace vintral::ssh {
namespace {

// Output that is already waiting is read on and sent as one event of at most this many bytes, so
// a burst costs the page far fewer events; a lone echo still goes out after its own read.
constexpr std::size_t kEventLimit = 64 * 1024;
constexpr std::chrono::milliseconds kIdlePause{10};

// One read attempt into `buffer`. While a command has the session in blocking mode no read is
// started (it could wait for the server); that counts as "would block".
ssize_t read_once(ShellChannel& shell, char* buffer, std::size_t size) {
  std::lock_guard channel_guard(shell.lock);
  SshConnection& connection = shell.channel.connection();
  std::lock_guard session_guard(connection.lock);
  if (connection.blocking) return LIBSSH2_ERROR_EAGAIN;
  return libssh2_channel_read(shell.channel.get(), buffer, size);
}

bool command_has_session(ShellChannel& shell) {
  SshConnection& connection = shell.channel.connection();
  std::lock_guard guard(connection.lock);
  return connection.blocking;
}

// Reads what the channel has waiting into `buffer` (kEventLimit bytes) and sets `filled`. Returns the
// last read's result: EAGAIN when the channel ran dry, 0 or an error when it ended, > 0 when the
// buffer is full.
ssize_t read_waiting(ShellChannel& shell, char* buffer, std::size_t& filled) {
  filled = 0;
  ssize_t n = 0;
  while (filled < kEventLimit) {
    n = read_once(shell, buffer + filled, kEventLimit - filled);
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return n;
}

void reader_loop(std::shared_ptr<ShellChannel> shell, std::shared_ptr<Scrollback> output, std::string id) {
  const std::string event = "ssh-data-" + id;
  std::vector<char> buffer(kEventLimit);  // allocated once: the loop also runs for every idle poll
  std::string pending;  // start of a character whose remaining bytes are still on the way
  for (;;) {
    std::size_t filled = 0;
    const ssize_t n = read_waiting(*shell, buffer.data(), filled);
    if (filled > 0) {
      // Into the scrollback exactly as emitted, so a view that re-attaches can tell the overlap.
      {
        std::lock_guard guard(output->lock);
        output->append(buffer.data(), filled);
      }
      pending.append(buffer.data(), filled);
      const std::size_t carry = incomplete_utf8_tail(pending);
      if (pending.size() > carry) {
        emit_event(event, Json(utf8_lossy(std::string_view(pending).substr(0, pending.size() - carry))));
        pending.erase(0, pending.size() - carry);
      }
    }
    if (n == LIBSSH2_ERROR_EAGAIN) {
      // Wake as soon as the socket has data, at the latest after the idle pause.
      if (command_has_session(*shell)) {
        std::this_thread::sleep_for(kIdlePause);
      } else {
        wait_for_socket(shell->channel.connection(), kIdlePause);
      }
      continue;
    }
    if (n <= 0) break;
  }
  // The reader may hold the last reference to the connection: close it before saying the reader
  // is done, so whoever waits for that line (shutdown, tests) sees the connection gone too.
  shell.reset();
  output.reset();
  log_info(kSshLogTarget, fmt::format("SSH reader thread exited for session {}", id));
}

}  // namespace

void start_shell_reader(std::shared_ptr<ShellChannel> shell, std::shared_ptr<Scrollback> output, std::string id) {
  std::thread(reader_loop, std::move(shell), std::move(output), std::move(id)).detach();
}

}  // namespace vintral::ssh
