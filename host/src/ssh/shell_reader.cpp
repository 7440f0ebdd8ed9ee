#include "ssh/shell_reader.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <thread>

#include "lib/events.h"
#include "ssh/diagnostics.h"
#include "ssh/utf8_text.h"

namespace vintral::ssh {
namespace {

constexpr std::size_t kReadSize = 4096;
constexpr std::chrono::milliseconds kIdlePause{10};

// One read attempt. While a command has the session in blocking mode no read is started (it could
// wait for the server); that counts as "would block".
ssize_t read_once(ShellChannel& shell, char* buffer) {
  std::lock_guard channel_guard(shell.lock);
  SshConnection& connection = shell.channel.connection();
  std::lock_guard session_guard(connection.lock);
  if (connection.blocking) return LIBSSH2_ERROR_EAGAIN;
  return libssh2_channel_read(shell.channel.get(), buffer, kReadSize);
}

bool command_has_session(ShellChannel& shell) {
  SshConnection& connection = shell.channel.connection();
  std::lock_guard guard(connection.lock);
  return connection.blocking;
}

void reader_loop(std::shared_ptr<ShellChannel> shell, std::shared_ptr<Scrollback> output, std::string id) {
  const std::string event = "ssh-data-" + id;
  std::array<char, kReadSize> buffer{};
  std::string pending;  // start of a character whose remaining bytes are still on the way
  for (;;) {
    const ssize_t n = read_once(*shell, buffer.data());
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
    const auto size = static_cast<std::size_t>(n);
    {
      std::lock_guard guard(output->lock);
      output->append(buffer.data(), size);
    }
    pending.append(buffer.data(), size);
    const std::size_t carry = incomplete_utf8_tail(pending);
    if (pending.size() > carry) {
      emit_event(event, Json(utf8_lossy(std::string_view(pending).substr(0, pending.size() - carry))));
      pending.erase(0, pending.size() - carry);
    }
  }
  log_info(kSshLogTarget, fmt::format("SSH reader thread exited for session {}", id));
}

}  // namespace

void start_shell_reader(std::shared_ptr<ShellChannel> shell, std::shared_ptr<Scrollback> output, std::string id) {
  std::thread(reader_loop, std::move(shell), std::move(output), std::move(id)).detach();
}

}  // namespace vintral::ssh
