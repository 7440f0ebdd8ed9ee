#include "rdp/socket_handover.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>

namespace vintral::rdp {
namespace {

// Enough for every session at once; the stack reads the number as a 16-bit port.
constexpr int kReservedNumbers = 256;
constexpr int kHighestNumber = 65535;

std::mutex g_lock;
std::set<int>& reserved() {
  static auto* numbers = new std::set<int>();
  return *numbers;
}

int descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kHighestNumber + 1;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, kHighestNumber + 1));
}

}  // namespace

std::optional<HandedOverSocket> HandedOverSocket::take(int fd) {
  const int top = descriptor_limit() - 1;
  const int bottom = top - kReservedNumbers + 1;
  if (bottom < 3 * kReservedNumbers) return std::nullopt;  // too few descriptors for a range of its own
  std::lock_guard guard(g_lock);
  for (int wanted = top; wanted >= bottom; --wanted) {
    if (reserved().contains(wanted)) continue;
    // The lowest free number from `wanted` up: it never replaces an open descriptor.
    const int got = ::fcntl(fd, F_DUPFD_CLOEXEC, wanted);
    if (got < 0) continue;
    if (got != wanted) {
      ::close(got);  // `wanted` is open already; a higher one may be a reserved number the stack closed
      continue;
    }
    reserved().insert(got);
    ::close(fd);
    return HandedOverSocket(got);
  }
  return std::nullopt;
}

HandedOverSocket::~HandedOverSocket() {
  if (number_ < 0) return;
  std::lock_guard guard(g_lock);
  reserved().erase(number_);
}

void HandedOverSocket::close_unused() {
  if (number_ >= 0) ::close(number_);
}

int reserved_handover_numbers() {
  std::lock_guard guard(g_lock);
  return static_cast<int>(reserved().size());
}

}  // namespace vintral::rdp
