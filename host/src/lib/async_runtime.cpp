#include "lib/async_runtime.h"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace vintral {
namespace {

// Connects wait on the network and on the user's answers to login prompts, so the pool is
// generous rather than one thread per core.
constexpr std::size_t kWorkers = 32;

asio::thread_pool& pool() {
  static asio::thread_pool instance(kWorkers);
  return instance;
}

}  // namespace

void spawn_task(std::function<void()> task) { asio::post(pool(), std::move(task)); }

}  // namespace vintral
