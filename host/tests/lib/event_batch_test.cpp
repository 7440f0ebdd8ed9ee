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

TEST(EventBatch, OneEventFramedAroundItsPayloadReadsAsTheJoinedBatch) {
  const std::vector<QueuedEvent> cases = {
      {"rdp-frame-a", R"({"x":0,"pixels":"AAAA"})"},
      {"ssh-data-сервер", "\"text\""},
      {"quote\"and\\slash", "null"},  // not a valid event name, but the text must stay valid JSON
  };
  for (const auto& event : cases) {
    const BatchFrame frame = single_event_batch_frame(event.name);
    const std::string joined = frame.head + event.payload_json + frame.tail;
    EXPECT_EQ(joined, event_batch_json({event}, [](const std::string&) { return true; })) << event.name;
    EXPECT_TRUE(Json::accept(joined)) << event.name;
  }
}

}  // namespace
}  // namespace vintral
