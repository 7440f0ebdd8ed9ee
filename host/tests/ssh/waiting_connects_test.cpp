#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "lib/dispatcher.h"
#include "ssh_test_support.h"

namespace vintral::ssh::testing {
namespace {

using namespace std::chrono_literals;

class WaitingConnectsTest : public SshServerTest {};

// A connect waiting on the user's answer to a login prompt holds its task for minutes; a hundred
// of them must leave the async commands answering as before.
TEST_F(WaitingConnectsTest, HundredConnectsOnLoginPromptsLeaveOtherAsyncCommandsAnswering) {
  constexpr std::size_t kWaiting = 100;
  std::vector<std::string> ids;
  std::vector<std::future<CommandResult>> connects;
  for (std::size_t i = 0; i < kWaiting; ++i) {
    ids.push_back(new_id());
    Json args = password_args(ids.back());
    args["username"] = "";  // asked for with "login as: " after the handshake
    auto promise = std::make_shared<std::promise<CommandResult>>();
    connects.push_back(promise->get_future());
    ASSERT_TRUE(invoke_handler("ssh_connect", RequestBody{false, std::move(args)},
                               [promise](CommandResult r) { promise->set_value(std::move(r)); }));
  }
  auto prompted = [&] {
    std::size_t count = 0;
    for (const auto& id : ids) count += recorder_->events("ssh-auth-prompt-" + id).empty() ? 0 : 1;
    return count;
  };
  ASSERT_TRUE(recorder_->wait([&] { return prompted() == kWaiting; }, 120s)) << prompted() << " prompted";

  // Rejected for its arguments inside its task, so the answer needs a free worker.
  std::promise<CommandResult> quick;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(invoke_handler("ssh_connect", RequestBody{false, Json::object()},
                             [&](CommandResult r) { quick.set_value(std::move(r)); }));
  auto answer = quick.get_future();
  const bool in_time = answer.wait_for(100ms) == std::future_status::ready;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_TRUE(in_time) << "answered after " << took.count() << " ms";
  EXPECT_EQ(answer.get().value, "invalid args `id` for command `ssh_connect`: command ssh_connect missing required key id");

  for (const auto& id : ids) call("ssh_auth_respond", Json{{"id", id}, {"response", ""}});
  for (auto& connect : connects) {
    ASSERT_EQ(connect.wait_for(60s), std::future_status::ready);
    EXPECT_FALSE(connect.get().ok);
  }
}

}  // namespace
}  // namespace vintral::ssh::testing
