/*
 * Checks which event names are accepted, and how an emitted event reaches the installed sink and
 * its outcome gets back to the producer. The sink and the listener probe are shared state behind
 * setters, so a test that installs one clears it with nullptr again. The lambdas capture locals by
 * reference and must not be called after those locals are gone.
 */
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
  // After the join no thread emits any more, so seen is read below without the lock.
  worker.join();
  set_event_sink(nullptr);
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i].second, Json({{"sessionId", "s"}, {"n", i}}).dump());
  EXPECT_FALSE(emit_event("tick", Json(1)));  // no sink installed
}

TEST(EventEmission, TellsTheProducerWhatBecameOfEachEvent) {
  // Keeping the callbacks instead of calling them lets the test choose when and in what order the
  // sink answers.
  std::vector<std::pair<std::string, EventTaken>> held;
  set_event_sink(TrackedEventSink([&](std::string name, std::string, EventTaken taken) {
    held.emplace_back(std::move(name), std::move(taken));
  }));
  std::vector<std::string> told;
  EXPECT_FALSE(emit_event_json_then("bad name", "1", [&](bool) { told.push_back("bad"); }));
  EXPECT_TRUE(emit_event_json_then("frame-a", "1", [&](bool delivered) { told.push_back(delivered ? "a:yes" : "a:no"); }));
  EXPECT_TRUE(emit_event_json_then("frame-b", "2", [&](bool delivered) { told.push_back(delivered ? "b:yes" : "b:no"); }));
  EXPECT_TRUE(emit_event_json("plain", "3"));
  ASSERT_EQ(held.size(), 3u);
  EXPECT_TRUE(told.empty());  // nothing is told before the sink decides
  // Answering the second event first shows that each callback belongs to its own event: told
  // becomes b:no, then a:yes.
  held[1].second(false);
  held[0].second(true);
  EXPECT_FALSE(held[2].second);  // a plain emit asks for no answer
  EXPECT_EQ(told, (std::vector<std::string>{"b:no", "a:yes"}));

  // A recording sink takes every event at once.
  set_event_sink([](std::string, std::string) {});
  // A sink with two parameters has no callback to answer with, so true must already have arrived
  // when the emit returns.
  bool taken = false;
  EXPECT_TRUE(emit_event_json_then("x", "1", [&](bool delivered) { taken = delivered; }));
  EXPECT_TRUE(taken);
  set_event_sink(nullptr);
  // With no sink the false return is the whole answer; running the callback as well would report
  // the event twice.
  EXPECT_FALSE(emit_event_json_then("x", "1", [&](bool) { ADD_FAILURE() << "told without a sink"; }));
}

TEST(EventEmission, ListenerProbeDefaultsToListening) {
  EXPECT_TRUE(page_listens("rdp-frame-1"));
  set_listener_probe([](std::string_view name) { return name == "rdp-frame-1"; });
  EXPECT_TRUE(page_listens("rdp-frame-1"));
  EXPECT_FALSE(page_listens("rdp-frame-2"));
  set_listener_probe(nullptr);
  EXPECT_TRUE(page_listens("rdp-frame-2"));
}

}  // namespace
}  // namespace vintral
