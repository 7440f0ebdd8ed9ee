#pragma once

#include <libssh2.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace vintral::ssh {

// Starts the library once per process.
void ensure_library_started();

// One authenticated SSH session and its TCP socket, shared by the session table's entry and
// every channel opened on it. `lock` is held around every library call on the session, so calls
// from the UI thread and from the shell reader never overlap.
struct SshConnection {
  SshConnection(LIBSSH2_SESSION* session, int socket);
  ~SshConnection();
  SshConnection(const SshConnection&) = delete;
  SshConnection& operator=(const SshConnection&) = delete;

  std::mutex lock;
  LIBSSH2_SESSION* const session;
  const int socket;
  // The session's one blocking switch (guarded by `lock`). While it is on, a command is using the
  // session and the shell reader starts no read. It stays on while any BlockingScope is open
  // (`blocking_scopes` counts them), so a shell write during a transfer does not switch it off.
  bool blocking = true;
  int blocking_scopes = 0;
  // Wake-up descriptors (eventfds) of threads that wait on the socket without a time limit. A
  // command's blocking scope may read their data into the library's buffers, where the socket no
  // longer shows it, so they are woken when the last scope closes. Guarded by `lock`.
  std::vector<int> idle_waiters;
};

using ConnectionPtr = std::shared_ptr<SshConnection>;

// Switches the session to blocking mode, with `limit` on every blocking library call, for the
// lifetime of the scope; back to non-blocking when the last open scope ends, on failure as on
// success. Scopes of several threads may overlap; each library call still takes `lock`.
class BlockingScope {
 public:
  BlockingScope(SshConnection& connection, std::chrono::milliseconds limit);
  ~BlockingScope();
  BlockingScope(const BlockingScope&) = delete;
  BlockingScope& operator=(const BlockingScope&) = delete;

 private:
  SshConnection& connection_;
};

// Sends the disconnect message with a short limit, then shuts the socket so that any reader of
// the session's channels sees the end at its next read. Never waits for a command's library call:
// while one runs, the socket is shut without the message.
void send_goodbye_and_shut(SshConnection& connection);

// Waits up to `limit` for the socket to become ready in the direction the library is waiting for
// (read when it says nothing).
void wait_for_socket(SshConnection& connection, std::chrono::milliseconds limit);

// A channel on a shared session; freed under the session lock when the handle goes.
class ChannelHandle {
 public:
  ChannelHandle(ConnectionPtr connection, LIBSSH2_CHANNEL* channel);
  ~ChannelHandle();
  ChannelHandle(const ChannelHandle&) = delete;
  ChannelHandle& operator=(const ChannelHandle&) = delete;

  LIBSSH2_CHANNEL* get() const { return channel_; }
  SshConnection& connection() const { return *connection_; }

 private:
  ConnectionPtr connection_;
  LIBSSH2_CHANNEL* channel_;
};

}  // namespace vintral::ssh
