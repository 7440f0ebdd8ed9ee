/*
 * Keeps the process-wide table of SSH sessions behind one mutex, and trims shell output to its
 * newest bytes. A LockedSessions holds that mutex for its whole life, so code that has one must
 * not call find_ssh_session, which locks it again.
 */
#include "ssh/session_table.h"

namespace vintral::ssh {
namespace {

std::mutex g_sessions_lock;
SessionMap& sessions() {
  static SessionMap* table = new SessionMap();  // never destroyed: readers may outlive main
  return *table;
}

}  // namespace

void Scrollback::append(const char* data, std::size_t size) {
  if (size >= kLimit) {
    bytes_.assign(data + (size - kLimit), kLimit);
    return;
  }
  // With 500,000 bytes held and 30,000 arriving, 232,144 stay, which makes exactly kLimit after
  // the append.
  if (bytes_.size() + size > 2 * kLimit) bytes_.erase(0, bytes_.size() - (kLimit - size));
  bytes_.append(data, size);
}

std::string_view Scrollback::text() const {
  const std::string_view all(bytes_);
  return all.size() > kLimit ? all.substr(all.size() - kLimit) : all;
}

LockedSessions::LockedSessions() : guard_(g_sessions_lock), map_(&sessions()) {}

SshEntry* LockedSessions::find(const std::string& id) {
  auto it = map_->find(id);
  return it == map_->end() ? nullptr : &it->second;
}

LockedSessions lock_ssh_sessions() { return LockedSessions(); }

std::optional<SshEntry> find_ssh_session(const std::string& id) {
  auto sessions = lock_ssh_sessions();
  SshEntry* entry = sessions.find(id);
  if (entry == nullptr) return std::nullopt;
  return *entry;
}

}  // namespace vintral::ssh
