/*
 * Passes commands to a session thread under one lock. The event mirrors the queue: it is set with
 * each append and reset once the queue is drained, unless the senders have gone. Commands already
 * queued are still delivered before the receiver is told of the close.
 */
#include "rdp/command_channel.h"

#include <stdexcept>
#include <winpr/synch.h>

#include "rdp/input_mapping.h"

namespace vintral::rdp {

CommandChannel::CommandChannel() {
  event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (event_ == nullptr) throw std::runtime_error("cannot create the session's wake event");
}

CommandChannel::~CommandChannel() { CloseHandle(event_); }

bool CommandChannel::send(SessionCommand command) {
  std::lock_guard guard(lock_);
  if (receiver_gone_) return false;
  auto* mouse = std::get_if<MouseEvent>(&command);
  if (mouse != nullptr && is_plain_move(*mouse) && !queue_.empty()) {
    auto* last = std::get_if<MouseEvent>(&queue_.back());
    if (last != nullptr && is_plain_move(*last)) {
      *last = *mouse;
      // No signal is needed, because a non-empty queue means the event is already set.
      return true;
    }
  }
  queue_.push_back(std::move(command));
  SetEvent(event_);
  return true;
}

void CommandChannel::close_sending() {
  std::lock_guard guard(lock_);
  senders_gone_ = true;
  SetEvent(event_);
}

void CommandChannel::close_receiving() {
  std::lock_guard guard(lock_);
  receiver_gone_ = true;
  queue_.clear();
}

CommandChannel::Next CommandChannel::receive(SessionCommand& out) {
  std::lock_guard guard(lock_);
  if (!queue_.empty()) {
    out = std::move(queue_.front());
    queue_.pop_front();
    // After the senders have gone the event stays set, so the receiver wakes once more and gets
    // Closed.
    if (queue_.empty() && !senders_gone_) ResetEvent(event_);
    return Next::Command;
  }
  if (senders_gone_) return Next::Closed;
  ResetEvent(event_);
  return Next::Empty;
}

}  // namespace vintral::rdp
