/*
 * Bounds a connect with a timer thread and lets other threads cancel it by id. Timeout and cancel
 * both go through one function that records the reason, shuts the watched socket down and wakes
 * sleepers. The registry holds weak pointers, so tracking a connect does not keep it alive.
 */
#include "rdp/connect_control.h"

#include <cstdlib>
#include <fcntl.h>
#include <vector>
#include <map>
#include <sys/socket.h>
#include <unistd.h>

namespace vintral::rdp {

ConnectControl::ConnectControl(std::chrono::milliseconds limit)
    : limit_(limit), deadline_(std::chrono::steady_clock::now() + limit) {
  timer_ = std::thread([this] {
    std::unique_lock guard(lock_);
    if (!changed_.wait_until(guard, deadline_, [this] { return finished_ || reason_ != Reason::None; })) {
      // end() takes the same non-recursive lock, so holding it here would deadlock.
      guard.unlock();
      end(Reason::TimedOut);
    }
  });
}

ConnectControl::~ConnectControl() {
  {
    std::lock_guard guard(lock_);
    finished_ = true;
  }
  changed_.notify_all();
  // The timer uses the members, so it must finish before they are destroyed.
  timer_.join();
  stop_watching();
}

ConnectControl::Reason ConnectControl::reason() {
  std::lock_guard guard(lock_);
  return reason_;
}

void ConnectControl::end(Reason reason) {
  {
    std::lock_guard guard(lock_);
    // The first reason wins: a cancel arriving after the timeout changes nothing.
    if (reason_ != Reason::None || finished_) return;
    reason_ = reason;
    if (watched_ >= 0) ::shutdown(watched_, SHUT_RDWR);
  }
  changed_.notify_all();
}

bool ConnectControl::sleep_for(std::chrono::milliseconds duration) {
  std::unique_lock guard(lock_);
  changed_.wait_for(guard, duration, [this] { return reason_ != Reason::None; });
  return reason_ == Reason::None;
}

void ConnectControl::watch_socket(int fd) {
  std::lock_guard guard(lock_);
  if (watched_ >= 0) ::close(watched_);
  // A duplicate shares the connection, so shutdown through it also reaches the stack's descriptor,
  // while closing it leaves that one open.
  watched_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  // The connect may have ended before it had a socket; this one is then shut down at once.
  if (reason_ != Reason::None && watched_ >= 0) ::shutdown(watched_, SHUT_RDWR);
}

void ConnectControl::stop_watching() {
  std::lock_guard guard(lock_);
  if (watched_ >= 0) ::close(watched_);
  watched_ = -1;
}

std::chrono::milliseconds connect_time_limit() {
  if (const char* text = std::getenv("VINTRAL_RDP_CONNECT_TIMEOUT_MS"); text && *text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a positive number: "500" is taken, while "500ms" and "0" fall back to
    // the default.
    if (end != text && *end == '\0' && value > 0) return std::chrono::milliseconds(value);
  }
  return std::chrono::seconds(30);
}

namespace {

std::mutex g_connects_lock;
std::multimap<std::string, std::weak_ptr<ConnectControl>>& connects() {
  // Never deleted, so threads still running at exit find a valid map.
  static auto* map = new std::multimap<std::string, std::weak_ptr<ConnectControl>>();
  return *map;
}

}  // namespace

void track_connect(const std::string& id, const std::shared_ptr<ConnectControl>& control) {
  std::lock_guard guard(g_connects_lock);
  connects().emplace(id, control);
}

void untrack_connect(const std::string& id, const std::shared_ptr<ConnectControl>& control) {
  std::lock_guard guard(g_connects_lock);
  auto [first, last] = connects().equal_range(id);
  for (auto it = first; it != last; ++it) {
    // Several connects can share an id, so only the entry for this very object is removed.
    if (it->second.lock() == control) {
      connects().erase(it);
      return;
    }
  }
}

bool cancel_connects(const std::string& id) {
  std::vector<std::shared_ptr<ConnectControl>> found;
  {
    std::lock_guard guard(g_connects_lock);
    auto [first, last] = connects().equal_range(id);
    for (auto it = first; it != last; ++it) {
      if (auto control = it->second.lock()) found.push_back(std::move(control));
    }
  }
  // Cancelled after the registry lock is released; the strong pointers keep each control alive
  // until then.
  for (auto& control : found) control->cancel();
  return !found.empty();
}

}  // namespace vintral::rdp
