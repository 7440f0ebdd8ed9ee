#include "lib/async_runtime.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vintral {
namespace {

using namespace std::chrono_literals;

// Tasks may wait for minutes (a connect waiting on the user's answer to a login prompt), so the
// pool starts a worker whenever none is free instead of queueing behind the waiting ones. Workers
// beyond the kept few leave after a while without work. The ceiling only guards against runaway
// use; a task that finds every worker busy there waits its turn.
constexpr std::size_t kKeptWorkers = 4;
constexpr std::size_t kMaxWorkers = 2048;
constexpr auto kIdleLifetime = 30s;

class GrowingPool {
 public:
  void post(std::function<void()> task) {
    std::unique_lock lock(lock_);
    queue_.push_back(std::move(task));
    if (idle_ > queue_.size() - 1) {
      work_.notify_one();
      return;
    }
    if (workers_ < kMaxWorkers) {
      ++workers_;
      ++idle_;  // counted as free until it takes this task, so a burst starts one worker per task
      lock.unlock();
      std::thread([this] { work(); }).detach();
    }
  }

 private:
  void work() {
    std::unique_lock lock(lock_);
    for (;;) {
      if (queue_.empty()) {
        const bool woke = work_.wait_for(lock, kIdleLifetime, [this] { return !queue_.empty(); });
        if (!woke && workers_ > kKeptWorkers) break;
        if (!woke) continue;
      }
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      --idle_;
      lock.unlock();
      task();
      task = nullptr;  // what the task held goes before the worker counts as free again
      lock.lock();
      ++idle_;
    }
    --idle_;
    --workers_;
  }

  std::mutex lock_;
  std::condition_variable work_;
  std::deque<std::function<void()>> queue_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;  // workers not running a task
};

GrowingPool& pool() {
  // Never destroyed: detached workers may still be waiting on it while the process exits.
  static auto* instance = new GrowingPool;
  return *instance;
}

}  // namespace

void spawn_task(std::function<void()> task) { pool().post(std::move(task)); }

}  // namespace vintral
