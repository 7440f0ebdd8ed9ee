#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib/event_batch.h"
#include "lib/json.h"

namespace vintral {
namespace {

TEST(EventBatch, KeepsQueueOrderAndLeavesOutEventsNobodyListensTo) {
  struct Case {
    const char* what;
    std::vector<QueuedEvent> events;
    std::set<std::string> listened;
    std::string expected;
  };
  const std::string big(3u << 20, 'x');
  const std::vector<Case> cases = {
      {"nothing queued", {}, {"a"}, "[]"},
      {"no listener at all", {{"a", "1"}, {"b", "2"}}, {}, "[]"},
      {"unheard names in between",
       {{"a", "1"}, {"unheard", "\"" + big + "\""}, {"b", "{\"n\":2}"}, {"a", "3"}},
       {"a", "b"},
       R"([["a",1],["b",{"n":2}],["a",3]])"},
      {"names of any script", {{"ssh-data-сервер", "null"}}, {"ssh-data-сервер"}, R"([["ssh-data-сервер",null]])"},
  };
  for (const auto& c : cases) {
    const std::string text = event_batch_json(c.events, [&](const std::string& name) { return c.listened.contains(name); });
    EXPECT_EQ(text, c.expected) << c.what;
    EXPECT_TRUE(Json::accept(text)) << c.what;
  }
}

}  // namespace
}  // namespace vintral
