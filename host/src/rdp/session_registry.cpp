/*
 * Keeps a mutex-guarded map from session id to shared handle, and the signal that tells a session
 * thread its handle is gone. Lookups hand out shared copies, so an entry can leave the map while a
 * caller still uses the handle; the handle's destructor signals only after the last copy is
 * released.
 */
#include "rdp/session_registry.h"

#include <mutex>
#include <unordered_map>

namespace vintral::rdp {
namespace {

struct Registry {
  std::mutex lock;
  std::unordered_map<std::string, SessionPtr> sessions;
};

Registry& registry() {
  static Registry* instance = new Registry();  // lives for the whole process, like the sessions
  return *instance;
}

}  // namespace

void HandleGone::signal() {
  {
    std::lock_guard guard(lock_);
    gone_ = true;
  }
  changed_.notify_all();
}

bool HandleGone::wait_for(std::chrono::milliseconds limit) {
  std::unique_lock guard(lock_);
  // True at once if the signal came first, false if `limit` passes without it.
  return changed_.wait_for(guard, limit, [this] { return gone_; });
}

std::uint64_t next_session_serial() {
  // The first serial is 1, so a handle left at the default 0 matches no issued serial.
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

SessionPtr get_session(std::string_view id) {
  auto& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.sessions.find(std::string(id));
  return it == r.sessions.end() ? nullptr : it->second;
}

void insert_session(const std::string& id, SessionPtr handle) {
  SessionPtr previous;
  {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    auto& slot = r.sessions[id];
    previous = std::move(slot);
    slot = std::move(handle);
  }
  // `previous` is released here, outside the lock.
}

SessionPtr remove_session(std::string_view id) {
  auto& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.sessions.find(std::string(id));
  if (it == r.sessions.end()) return nullptr;
  SessionPtr handle = std::move(it->second);
  r.sessions.erase(it);
  return handle;
}

SessionPtr remove_session_if_own(std::string_view id, std::uint64_t serial) {
  auto& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.sessions.find(std::string(id));
  // If serial 3 ends after serial 4 took over its id, 4 differs from 3 and the newer entry stays.
  if (it == r.sessions.end() || it->second->serial != serial) return nullptr;
  SessionPtr handle = std::move(it->second);
  r.sessions.erase(it);
  return handle;
}

}  // namespace vintral::rdp
