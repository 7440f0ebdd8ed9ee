#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "lib/dispatcher.h"

namespace vintral {
namespace {

using namespace std::chrono_literals;

// Commands that wait for the user (a connect waiting on a login prompt) must not hold up the others.
TEST(AsyncRuntime, WaitingCommandsLeaveOthersAnsweringAtOnce) {
  std::mutex lock;
  std::condition_variable released;
  bool answered_by_user = false;
  int waiting = 0;
  bind_async_command("ssh_connect", [&](CommandArgs, Resolver resolve) {
    std::unique_lock guard(lock);
    ++waiting;
    released.notify_all();
    released.wait(guard, [&] { return answered_by_user; });
    resolve(CommandResult::success());
  });
  bind_async_command("rdp_is_connected", [](CommandArgs, Resolver resolve) { resolve(CommandResult::success(false)); });

  constexpr int kWaiting = 100;
  std::vector<std::future<CommandResult>> connects;
  for (int i = 0; i < kWaiting; ++i) {
    auto promise = std::make_shared<std::promise<CommandResult>>();
    connects.push_back(promise->get_future());
    const Json args{{"id", "s" + std::to_string(i)}, {"host", "h"}, {"port", 22}, {"username", "u"}, {"authMethod", "password"}};
    ASSERT_TRUE(invoke_handler("ssh_connect", RequestBody{false, args},
                               [promise](CommandResult r) { promise->set_value(std::move(r)); }));
  }
  {
    std::unique_lock guard(lock);
    ASSERT_TRUE(released.wait_for(guard, 30s, [&] { return waiting == kWaiting; })) << waiting << " waiting";
  }

  std::promise<CommandResult> quick;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(invoke_handler("rdp_is_connected", RequestBody{false, Json{{"id", "r"}}},
                             [&](CommandResult r) { quick.set_value(std::move(r)); }));
  auto answer = quick.get_future();
  const bool in_time = answer.wait_for(100ms) == std::future_status::ready;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  {
    std::lock_guard guard(lock);
    answered_by_user = true;
  }
  released.notify_all();
  EXPECT_TRUE(in_time) << "answered after " << took.count() << " ms";
  EXPECT_EQ(answer.get().value, false);
  for (auto& connect : connects) EXPECT_EQ(connect.wait_for(30s), std::future_status::ready);
  unbind_all_commands();
}

}  // namespace
}  // namespace vintral
