#include "ssh/session_order.h"

#include <deque>
#include <map>
#include <mutex>

#include "lib/async_runtime.h"

namespace vintral::ssh {
namespace {

std::mutex g_lanes_lock;
// A lane is present while it has a task queued or running; its front task is the running one.
std::map<std::string, std::deque<std::function<void()>>>& lanes() {
  static auto* table = new std::map<std::string, std::deque<std::function<void()>>>();  // workers may outlive main
  return *table;
}

void drain(const std::string& lane) {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard guard(g_lanes_lock);
      task = std::move(lanes().at(lane).front());
    }
    task();
    std::lock_guard guard(g_lanes_lock);
    auto it = lanes().find(lane);
    it->second.pop_front();
    if (it->second.empty()) {
      lanes().erase(it);
      return;
    }
  }
}

}  // namespace

void run_in_lane(const std::string& lane, std::function<void()> task) {
  {
    std::lock_guard guard(g_lanes_lock);
    auto& queue = lanes()[lane];
    queue.push_back(std::move(task));
    if (queue.size() > 1) return;  // the lane's worker takes it when the tasks before it are done
  }
  spawn_task([lane] { drain(lane); });
}

}  // namespace vintral::ssh
