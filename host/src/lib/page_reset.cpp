/*
 * Keeps a mutex-guarded list of handlers and starts a task for each one on every reset.
 */
#include "lib/page_reset.h"

#include <mutex>
#include <vector>

#include "lib/async_runtime.h"

namespace vintral {
namespace {

std::mutex g_lock;

std::vector<std::function<void()>>& handlers() {
  static std::vector<std::function<void()>> list;
  return list;
}

}  // namespace

void add_page_reset_handler(std::function<void()> handler) {
  std::lock_guard guard(g_lock);
  handlers().push_back(std::move(handler));
}

void reset_page_sessions() {
  std::vector<std::function<void()>> copy;
  {
    std::lock_guard guard(g_lock);
    // Copying keeps the list for later resets and lets tasks be spawned without holding the lock.
    copy = handlers();
  }
  for (auto& handler : copy) spawn_task(std::move(handler));
}

}  // namespace vintral
