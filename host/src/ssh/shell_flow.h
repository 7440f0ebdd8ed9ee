#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace vintral::ssh {

// What passes between the shell commands (UI thread) and the shell's I/O thread. Only the I/O thread
// touches the channel: commands leave their input here and wake it, so no command ever waits for
// the server's window, and the page's acknowledgements decide when output is read.
struct ShellFlow {
  // Output the page may hold un-drawn, in UTF-16 units of the emitted text: at the high mark the
  // shell is no longer read (the server's window fills and the remote program waits); reading
  // goes on once the page has drawn down to the low mark.
  static constexpr std::size_t kHighMark = 2u << 20;
  static constexpr std::size_t kLowMark = 1u << 20;

  struct Size {
    std::uint32_t cols, rows;
  };

  ShellFlow();
  ~ShellFlow();
  ShellFlow(const ShellFlow&) = delete;
  ShellFlow& operator=(const ShellFlow&) = delete;

  // Wakes the I/O thread from its wait; any thread.
  void wake() const;
  // Clears a wake-up once the I/O thread has seen it.
  void clear_wake() const;
  int wake_fd() const { return wake_fd_; }

  std::mutex lock;
  std::string input;                // typed or pasted bytes not yet taken by the I/O thread
  std::optional<Size> size;         // the latest size not yet sent; only the last one matters
  std::size_t unacknowledged = 0;   // emitted output the page has not confirmed as drawn
  bool ended = false;               // the I/O thread has finished
  std::string end_reason;           // why, when it was a failure ("" for the end of the stream)

 private:
  int wake_fd_;
};

// UTF-16 units of UTF-8 text: the length the page sees, which is what it acknowledges.
std::size_t utf16_length(std::string_view utf8);

}  // namespace vintral::ssh
