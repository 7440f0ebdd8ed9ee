#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vintral::rdp {

// Ends a connect in progress: at its time limit, or when the user disconnects the id first.
// Ending it shuts the socket down, which makes any read the stack is blocked in fail at once.
class ConnectControl {
 public:
  enum class Reason { None, TimedOut, Cancelled };

  explicit ConnectControl(std::chrono::milliseconds limit);
  ~ConnectControl();
  ConnectControl(const ConnectControl&) = delete;
  ConnectControl& operator=(const ConnectControl&) = delete;

  void cancel() { end(Reason::Cancelled); }
  Reason reason();
  bool ended() { return reason() != Reason::None; }
  std::chrono::milliseconds limit() const { return limit_; }

  // Sleeps up to `duration`; false when the connect was ended meanwhile.
  bool sleep_for(std::chrono::milliseconds duration);
  std::chrono::steady_clock::time_point deadline() const { return deadline_; }

  // The socket to shut down when the connect ends; watched through a duplicate so that a
  // socket the stack has already closed (and whose number may be reused) is never touched.
  void watch_socket(int fd);
  void stop_watching();

 private:
  void end(Reason reason);

  std::mutex lock_;
  std::condition_variable changed_;
  Reason reason_ = Reason::None;
  bool finished_ = false;
  int watched_ = -1;
  std::chrono::milliseconds limit_;
  std::chrono::steady_clock::time_point deadline_;
  std::thread timer_;
};

// The time limit of a whole connect: VINTRAL_RDP_CONNECT_TIMEOUT_MS, else 30 seconds.
std::chrono::milliseconds connect_time_limit();

// Connects in progress by session id, so that a disconnect can end them.
void track_connect(const std::string& id, const std::shared_ptr<ConnectControl>& control);
void untrack_connect(const std::string& id, const std::shared_ptr<ConnectControl>& control);
bool cancel_connects(const std::string& id);  // true when one was in progress

}  // namespace vintral::rdp
