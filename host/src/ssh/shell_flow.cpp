/*
 * Lets other threads interrupt the shell I/O thread's poll through an eventfd, and measures output
 * in UTF-16 units.
 */
#include "ssh/shell_flow.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vintral::ssh {

ShellFlow::ShellFlow() : wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ShellFlow::~ShellFlow() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void ShellFlow::wake() const {
  const std::uint64_t one = 1;
  if (wake_fd_ >= 0) (void)!::write(wake_fd_, &one, sizeof one);
}

void ShellFlow::clear_wake() const {
  std::uint64_t count = 0;
  // One read zeroes the counter, however many wakes had piled up; with none pending it fails at
  // once.
  if (wake_fd_ >= 0) (void)!::read(wake_fd_, &count, sizeof count);
}

std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    // For example, E2 82 AC gives 1 unit and F0 9F 98 80 gives 2.
    if ((b & 0xC0) != 0x80) ++units;  // one per character start
    if (b >= 0xF0) ++units;           // characters beyond the basic plane take a surrogate pair
  }
  return units;
}

}  // namespace vintral::ssh
