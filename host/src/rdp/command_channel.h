#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "rdp/session_command.h"

namespace vintral::rdp {

// Unbounded queue from the commands to one session thread. The thread sleeps on a WinPR
// event alongside the connection's own handles; every send and the closing of the sending
// side set it.
class CommandChannel {
 public:
  CommandChannel();
  ~CommandChannel();
  CommandChannel(const CommandChannel&) = delete;
  CommandChannel& operator=(const CommandChannel&) = delete;

  // False when the receiving thread has gone. A plain pointer move replaces a plain move
  // still waiting at the back of the queue, so a flood of moves cannot pile up.
  bool send(SessionCommand command);
  void close_sending();    // no more senders: the receiver sees the end once the queue is empty
  void close_receiving();  // the receiver has gone: later sends fail

  enum class Next { Command, Empty, Closed };
  Next receive(SessionCommand& out);  // never waits
  void* wake_event() const { return event_; }  // a WinPR HANDLE, set while anything is pending

 private:
  std::mutex lock_;
  std::deque<SessionCommand> queue_;
  bool senders_gone_ = false;
  bool receiver_gone_ = false;
  void* event_ = nullptr;
};

// The sending end held by a session handle: when the handle goes, the channel closes for
// the session's thread.
class CommandSender {
 public:
  explicit CommandSender(std::shared_ptr<CommandChannel> channel) : channel_(std::move(channel)) {}
  ~CommandSender() {
    if (channel_) channel_->close_sending();
  }
  CommandSender(const CommandSender&) = delete;
  CommandSender& operator=(const CommandSender&) = delete;
  bool send(SessionCommand command) const { return channel_->send(std::move(command)); }

 private:
  std::shared_ptr<CommandChannel> channel_;
};

}  // namespace vintral::rdp
