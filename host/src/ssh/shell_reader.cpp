#include "ssh/shell_reader.h"

#include <fmt/format.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "lib/events.h"
#include "ssh/diagnostics.h"
#include "ssh/ssh_error.h"
#include "ssh/utf8_text.h"

namespace vintral::ssh {
namespace {

using std::chrono::milliseconds;

// Output that is already waiting is read on and sent as one event of at most this many bytes, so
// a burst costs the page far fewer events; a lone echo still goes out after its own read.
constexpr std::size_t kEventLimit = 64 * 1024;
// Input written in one turn before waiting output is read again, so a large paste and the
// program's echo of it take turns.
constexpr std::size_t kWriteTurn = 256 * 1024;
constexpr milliseconds kBusyPause{10};   // a command has the session in blocking mode
constexpr milliseconds kPausedWait{200}; // output held back: look again whether the page still listens
constexpr milliseconds kNoWakeFdWait{50};  // the wake-up descriptor could not be made

// One library call on the shell's channel. While a command has the session in blocking mode no call
// is started (it could wait for the server); that counts as "would block".
template <typename Call>
ssize_t channel_call(ShellChannel& shell, Call&& call) {
  std::lock_guard channel_guard(shell.lock);
  SshConnection& connection = shell.channel.connection();
  std::lock_guard session_guard(connection.lock);
  if (connection.blocking) return LIBSSH2_ERROR_EAGAIN;
  return call(shell.channel.get());
}

bool command_has_session(ShellChannel& shell) {
  SshConnection& connection = shell.channel.connection();
  std::lock_guard guard(connection.lock);
  return connection.blocking;
}

std::string failure_text(ShellChannel& shell, std::string_view step, ssize_t rc) {
  SshConnection& connection = shell.channel.connection();
  std::lock_guard guard(connection.lock);
  return step_failure(step, session_error_cause(connection.session, static_cast<int>(rc)));
}

// The shell's one thread that uses its channel: it writes the input that commands leave in the
// flow, sends size changes, and reads output while the page keeps up with it.
class ShellIo {
 public:
  ShellIo(std::shared_ptr<ShellChannel> shell, std::shared_ptr<Scrollback> output, std::string id)
      : shell_(std::move(shell)),
        flow_(shell_->flow),
        output_(std::move(output)),
        id_(std::move(id)),
        data_event_("ssh-data-" + id_),
        buffer_(kEventLimit) {}

  void run() {
    watch_commands(true);
    const std::string reason = serve();
    watch_commands(false);
    {
      std::lock_guard guard(output_->lock);
      // A character cut off by the end of the stream shows as a replacement character.
      if (!carry_.empty()) emit_text(utf8_lossy(carry_));
      carry_.clear();
    }
    {
      std::lock_guard guard(flow_->lock);
      flow_->ended = true;
      flow_->end_reason = reason;
    }
    emit_event("ssh-shell-ended-" + id_, Json{{"sessionId", id_}, {"reason", reason}});
    // The thread may hold the last reference to the connection: close it before saying the thread
    // is done, so whoever waits for that line (shutdown, tests) sees the connection gone too.
    shell_.reset();
    output_.reset();
    log_info(kSshLogTarget, fmt::format("SSH reader thread exited for session {}", id_));
  }

 private:
  // Runs until the stream ends ("") or fails (the failure text).
  std::string serve() {
    bool paused = false;
    for (;;) {
      flow_->clear_wake();  // before looking at the flow, so a later wake-up cuts the wait short
      std::optional<ShellFlow::Size> size;
      {
        std::lock_guard guard(flow_->lock);
        if (sent_ == sending_.size()) {
          sending_.clear();
          sent_ = 0;
          sending_.swap(flow_->input);
        }
        size = std::exchange(flow_->size, std::nullopt);
        paused = flow_->unacknowledged >= (paused ? ShellFlow::kLowMark + 1 : ShellFlow::kHighMark);
      }
      // Events nobody listens to are dropped, and nobody will acknowledge what is held back.
      if (paused && !page_listens(data_event_)) {
        std::lock_guard guard(flow_->lock);
        flow_->unacknowledged = 0;
        paused = false;
      }
      if (command_has_session(*shell_)) {
        if (size) keep_size(*size);
        std::this_thread::sleep_for(kBusyPause);
        continue;
      }

      bool progress = false;
      if (size) {
        const ssize_t rc = channel_call(*shell_, [&](LIBSSH2_CHANNEL* channel) {
          // The library takes the size as int; larger values are passed on as the wire's 32-bit field.
          return libssh2_channel_request_pty_size_ex(channel, static_cast<int>(size->cols),
                                                     static_cast<int>(size->rows), 0, 0);
        });
        if (rc == LIBSSH2_ERROR_EAGAIN) keep_size(*size);
        progress = progress || rc != LIBSSH2_ERROR_EAGAIN;  // a refused size change is not the shell's end
      }

      std::size_t turn = 0;
      while (sent_ < sending_.size() && turn < kWriteTurn) {
        const std::size_t length = std::min(sending_.size() - sent_, kWriteTurn - turn);
        const ssize_t rc = channel_call(*shell_, [&](LIBSSH2_CHANNEL* channel) {
          return libssh2_channel_write(channel, sending_.data() + sent_, length);
        });
        if (rc == LIBSSH2_ERROR_EAGAIN || rc == 0) break;  // the server's window or the socket is full
        if (rc < 0) return failure_text(*shell_, "Write failed", rc);
        sent_ += static_cast<std::size_t>(rc);
        turn += static_cast<std::size_t>(rc);
        progress = true;
      }

      if (!paused) {
        std::size_t filled = 0;
        const ssize_t rc = read_waiting(filled);
        if (filled > 0) {
          publish(filled);
          progress = true;
        }
        if (rc == 0) return "";
        if (rc < 0 && rc != LIBSSH2_ERROR_EAGAIN) return failure_text(*shell_, "Read failed", rc);
      }
      if (!progress) wait(paused);
    }
  }

  // Idle, the thread waits without a time limit: the socket, a command of the page (through the
  // flow) or the end of another thread's blocking scope on this connection wakes it.
  void watch_commands(bool on) {
    SshConnection& connection = shell_->channel.connection();
    std::lock_guard guard(connection.lock);
    auto& waiters = connection.idle_waiters;
    if (flow_->wake_fd() < 0) return;
    if (on) {
      waiters.push_back(flow_->wake_fd());
    } else {
      waiters.erase(std::remove(waiters.begin(), waiters.end(), flow_->wake_fd()), waiters.end());
    }
  }

  void keep_size(ShellFlow::Size size) {
    std::lock_guard guard(flow_->lock);
    if (!flow_->size) flow_->size = size;  // a newer size asked for meanwhile wins
  }

  // Reads what the channel has waiting into the buffer and sets `filled`. Returns the last read's
  // result: EAGAIN when the channel ran dry, 0 or an error when it ended, > 0 when the buffer is full.
  ssize_t read_waiting(std::size_t& filled) {
    filled = 0;
    ssize_t n = 0;
    while (filled < kEventLimit) {
      n = channel_call(*shell_, [&](LIBSSH2_CHANNEL* channel) {
        return libssh2_channel_read(channel, buffer_.data() + filled, kEventLimit - filled);
      });
      if (n <= 0) break;
      filled += static_cast<std::size_t>(n);
    }
    return n;
  }

  // Into the scrollback and out as an event in one step under the scrollback's lock, so a view that
  // re-attaches gets a scrollback that ends exactly where the events after its seam begin.
  void publish(std::size_t filled) {
    std::lock_guard guard(output_->lock);
    output_->append(buffer_.data(), filled);
    carry_.append(buffer_.data(), filled);
    const std::size_t unfinished = incomplete_utf8_tail(carry_);
    if (carry_.size() == unfinished) return;
    emit_text(utf8_lossy(std::string_view(carry_).substr(0, carry_.size() - unfinished)));
    carry_.erase(0, carry_.size() - unfinished);
  }

  // Emits one chunk and counts it against the page's budget until the page acknowledges it; a
  // chunk that never reaches the page is given back.
  void emit_text(const std::string& text) {
    const std::size_t units = utf16_length(text);
    {
      std::lock_guard guard(flow_->lock);
      flow_->unacknowledged += units;
    }
    auto give_back = [flow = flow_, units](bool delivered) {
      if (delivered) return;
      std::lock_guard guard(flow->lock);
      flow->unacknowledged -= std::min(flow->unacknowledged, units);
      flow->wake();
    };
    if (!emit_event_json_then(data_event_, Json(text).dump(), give_back)) give_back(false);
  }

  void wait(bool paused) {
    const bool writing = sent_ < sending_.size();
    pollfd fds[2] = {{flow_->wake_fd(), POLLIN, 0}, {shell_->channel.connection().socket, 0, 0}};
    if (!paused || writing) {
      int directions = 0;
      {
        SshConnection& connection = shell_->channel.connection();
        std::lock_guard guard(connection.lock);
        directions = libssh2_session_block_directions(connection.session);
      }
      if (directions & LIBSSH2_SESSION_BLOCK_INBOUND) fds[1].events |= POLLIN;
      if (directions & LIBSSH2_SESSION_BLOCK_OUTBOUND) fds[1].events |= POLLOUT;
      if (fds[1].events == 0) fds[1].events = POLLIN;
    }
    int limit = -1;
    if (paused && !writing) {
      limit = static_cast<int>(kPausedWait.count());
    } else if (flow_->wake_fd() < 0) {
      limit = static_cast<int>(kNoWakeFdWait.count());  // nothing could wake it: look now and then
    }
    ::poll(fds, fds[1].events == 0 ? 1 : 2, limit);
  }

  std::shared_ptr<ShellChannel> shell_;
  std::shared_ptr<ShellFlow> flow_;
  std::shared_ptr<Scrollback> output_;
  const std::string id_;
  const std::string data_event_;
  std::vector<char> buffer_;  // allocated once: the loop also runs for every idle poll
  std::string carry_;         // start of a character whose remaining bytes are still on the way
  std::string sending_;       // input taken from the flow; written up to `sent_`
  std::size_t sent_ = 0;
};

}  // namespace

void start_shell_reader(std::shared_ptr<ShellChannel> shell, std::shared_ptr<Scrollback> output, std::string id) {
  std::thread([shell = std::move(shell), output = std::move(output), id = std::move(id)]() mutable {
    ShellIo(std::move(shell), std::move(output), std::move(id)).run();
  }).detach();
}

}  // namespace vintral::ssh
