#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ssh/shell_flow.h"
#include "ssh/ssh_connection.h"

namespace vintral::ssh {

// The shell's scrollback: the last bytes exactly as received.
struct Scrollback {
  static constexpr std::size_t kLimit = 262'144;
  std::mutex lock;
  void append(const char* data, std::size_t size);
  // The last kLimit bytes (fewer while less has arrived).
  std::string_view text() const;

 private:
  // Holds up to twice the limit, so dropping old bytes moves the kept tail once per kLimit bytes
  // appended rather than on every chunk.
  std::string bytes_;
};

// The interactive shell's channel. `lock` is the channel lock, held by the shell's I/O thread for one
// library call; the commands reach the channel only through `flow`.
struct ShellChannel {
  ShellChannel(ConnectionPtr connection, LIBSSH2_CHANNEL* raw) : channel(std::move(connection), raw) {}
  std::mutex lock;
  ChannelHandle channel;
  std::shared_ptr<ShellFlow> flow = std::make_shared<ShellFlow>();
};

struct SshEntry {
  ConnectionPtr session;
  std::shared_ptr<Scrollback> output = std::make_shared<Scrollback>();
  std::shared_ptr<ShellChannel> shell;
};

using SessionMap = std::map<std::string, SshEntry>;

// The process-wide table with its lock held. Held only for lookups and edits of the table, never
// across network work: commands copy their entry out with find_ssh_session and work on that copy,
// so a stalled server holds up only its own session.
class LockedSessions {
 public:
  LockedSessions();
  SessionMap& map() { return *map_; }
  SshEntry* find(const std::string& id);

 private:
  std::unique_lock<std::mutex> guard_;
  SessionMap* map_;
};

LockedSessions lock_ssh_sessions();

// A copy of the entry under `id` (its shared handles), taken with the table lock held for the
// lookup only; nullopt when there is none.
std::optional<SshEntry> find_ssh_session(const std::string& id);

inline constexpr std::string_view kSessionNotFound = "Session not found";

}  // namespace vintral::ssh
