#include "ssh/ssh_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "ssh/ssh_timings.h"

namespace vintral::ssh {
namespace {

constexpr std::chrono::milliseconds kFreeLimit{2'000};
constexpr int kGoodbyeLockTries = 20;

// Frees with the session briefly blocking, so the close message goes out and nothing leaks; the
// previous mode and limit are restored for whoever else uses the session.
template <typename Free>
void free_blocking(LIBSSH2_SESSION* session, Free&& free) {
  const int was_blocking = libssh2_session_get_blocking(session);
  const long previous_limit = libssh2_session_get_timeout(session);
  libssh2_session_set_blocking(session, 1);
  libssh2_session_set_timeout(session, static_cast<long>(kFreeLimit.count()));
  free();
  libssh2_session_set_timeout(session, previous_limit);
  libssh2_session_set_blocking(session, was_blocking);
}

}  // namespace

void ensure_library_started() {
  static const int started = libssh2_init(0);
  (void)started;
}

SshConnection::SshConnection(LIBSSH2_SESSION* session_, int socket_) : session(session_), socket(socket_) {}

SshConnection::~SshConnection() {
  free_blocking(session, [this] { libssh2_session_free(session); });
  ::close(socket);
}

BlockingScope::BlockingScope(SshConnection& connection, std::chrono::milliseconds limit) : connection_(connection) {
  std::lock_guard guard(connection_.lock);
  libssh2_session_set_blocking(connection_.session, 1);
  libssh2_session_set_timeout(connection_.session, static_cast<long>(limit.count()));
  connection_.blocking = true;
  ++connection_.blocking_scopes;
}

BlockingScope::~BlockingScope() {
  std::lock_guard guard(connection_.lock);
  if (--connection_.blocking_scopes > 0) return;
  libssh2_session_set_timeout(connection_.session, 0);
  libssh2_session_set_blocking(connection_.session, 0);
  connection_.blocking = false;
  const std::uint64_t one = 1;
  for (const int fd : connection_.idle_waiters) (void)!::write(fd, &one, sizeof one);
}

void send_goodbye_and_shut(SshConnection& connection) {
  // The shell reader holds the lock only for one quick read; a command's call may hold it long.
  std::unique_lock guard(connection.lock, std::defer_lock);
  for (int attempt = 0; attempt < kGoodbyeLockTries && !guard.try_lock(); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!guard.owns_lock()) {
    // A command is inside a library call, perhaps waiting on a silent server: no goodbye then, the
    // shut socket ends that call at once.
    ::shutdown(connection.socket, SHUT_RDWR);
    return;
  }
  const int was_blocking = libssh2_session_get_blocking(connection.session);
  libssh2_session_set_blocking(connection.session, 1);
  libssh2_session_set_timeout(connection.session, static_cast<long>(ssh_timings().goodbye_limit.count()));
  libssh2_session_disconnect_ex(connection.session, SSH_DISCONNECT_BY_APPLICATION, "Bye", "");
  libssh2_session_set_timeout(connection.session, 0);
  libssh2_session_set_blocking(connection.session, was_blocking);
  ::shutdown(connection.socket, SHUT_RDWR);
}

void wait_for_socket(SshConnection& connection, std::chrono::milliseconds limit) {
  int directions = 0;
  {
    std::lock_guard guard(connection.lock);
    directions = libssh2_session_block_directions(connection.session);
  }
  pollfd fd{connection.socket, 0, 0};
  if (directions & LIBSSH2_SESSION_BLOCK_INBOUND) fd.events |= POLLIN;
  if (directions & LIBSSH2_SESSION_BLOCK_OUTBOUND) fd.events |= POLLOUT;
  if (fd.events == 0) fd.events = POLLIN;
  ::poll(&fd, 1, static_cast<int>(limit.count()));
}

ChannelHandle::ChannelHandle(ConnectionPtr connection, LIBSSH2_CHANNEL* channel)
    : connection_(std::move(connection)), channel_(channel) {}

ChannelHandle::~ChannelHandle() {
  if (channel_ == nullptr) return;
  std::lock_guard guard(connection_->lock);
  free_blocking(connection_->session, [this] { libssh2_channel_free(channel_); });
}

}  // namespace vintral::ssh
