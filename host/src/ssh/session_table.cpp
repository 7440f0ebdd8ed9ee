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
    bytes.assign(data + (size - kLimit), kLimit);
    return;
  }
  const std::size_t total = bytes.size() + size;
  if (total > kLimit) bytes.erase(0, total - kLimit);
  bytes.append(data, size);
}

LockedSessions::LockedSessions() : guard_(g_sessions_lock), map_(&sessions()) {}

SshEntry* LockedSessions::find(const std::string& id) {
  auto it = map_->find(id);
  return it == map_->end() ? nullptr : &it->second;
}

LockedSessions lock_ssh_sessions() { return LockedSessions(); }

}  // namespace vintral::ssh
