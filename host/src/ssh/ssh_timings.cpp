/*
 * Holds one process-wide set of timings behind a mutex; readers get a copy, so later changes leave
 * it alone.
 */
#include "ssh/ssh_timings.h"

#include <mutex>

namespace vintral::ssh {
namespace {

std::mutex g_lock;
SshTimings g_timings;

}  // namespace

SshTimings ssh_timings() {
  std::lock_guard guard(g_lock);
  return g_timings;
}

void set_ssh_timings(const SshTimings& timings) {
  std::lock_guard guard(g_lock);
  g_timings = timings;
}

}  // namespace vintral::ssh
