#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rdp/command_channel.h"

namespace vintral::rdp {

// A copy of the whole picture in RGBA32, tightly packed, taken for a redraw.
struct FrameSnapshot {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Signalled when the last copy of a session's handle has been released. The session thread
// waits for it before its final status: a disconnect emits its own "disconnected" while it still
// holds a copy, so that one always reaches the page first.
class HandleGone {
 public:
  void signal();
  bool wait_for(std::chrono::milliseconds limit);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool gone_ = false;
};

// What the registry keeps for one live session. The session thread holds the stop flag and
// the receiving end, never the handle: when the last copy of the handle goes, the channel
// closes and the thread ends.
struct RdpSessionHandle {
  std::string id;
  std::uint64_t serial = 0;  // tells this session apart from a later one under the same id
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<CommandSender> commands;
  std::shared_ptr<HandleGone> gone;

  RdpSessionHandle() = default;
  RdpSessionHandle(const RdpSessionHandle&) = delete;
  RdpSessionHandle& operator=(const RdpSessionHandle&) = delete;
  ~RdpSessionHandle() {
    if (gone) gone->signal();
  }
};

using SessionPtr = std::shared_ptr<const RdpSessionHandle>;

std::uint64_t next_session_serial();

// The process-wide registry. Each call locks for one map operation only.
SessionPtr get_session(std::string_view id);
void insert_session(const std::string& id, SessionPtr handle);  // replaces (and releases) any earlier one
SessionPtr remove_session(std::string_view id);
// Removes the entry only while it is still the session with `serial`: a session that ends
// must not take out a newer session registered under the same id.
SessionPtr remove_session_if_own(std::string_view id, std::uint64_t serial);

}  // namespace vintral::rdp
