#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "lib/events.h"

namespace vintral {
namespace {

TEST(EventNames, FollowTheRule) {
  struct Case {
    std::string name;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"ssh-data-session-abc-1700000000000", true},
      {"rdp-status", true},
      {"a/b:c_d-e", true},
      {"ssh-data-сервер", true},  // letters of any script
      {"rdp-frame-id with blank", false},
      {"ssh-data-a.b", false},
      {"", false},
      {"bad\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_event_name(c.name), c.valid) << c.name;
}

TEST(EventEmission, SerialisesOnceAndKeepsPerThreadOrder) {
  std::mutex lock;
  std::vector<std::pair<std::string, std::string>> seen;
  set_event_sink([&](std::string name, std::string payload) {
    std::lock_guard guard(lock);
    seen.emplace_back(std::move(name), std::move(payload));
  });
  EXPECT_FALSE(emit_event("bad name", Json("x")));
  std::thread worker([] {
    for (int i = 0; i < 100; ++i) emit_event("tick", Json{{"sessionId", "s"}, {"n", i}});
  });
  worker.join();
  set_event_sink(nullptr);
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i].second, Json({{"sessionId", "s"}, {"n", i}}).dump());
  EXPECT_FALSE(emit_event("tick", Json(1)));  // no sink installed
}

}  // namespace
}  // namespace vintral
