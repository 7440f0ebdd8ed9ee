#pragma once

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/dispatcher.h"
#include "lib/events.h"
#include "lib/json.h"

namespace vintral::rdp::testing {

struct RecordedEvent {
  std::string name;
  Json payload;
};

// Installs itself as the event sink and keeps every event in order of arrival. The events live
// in shared state the sink holds, so a session thread that picked up the sink just before the
// recorder went away still writes somewhere valid.
class EventRecorder {
 public:
  EventRecorder() : state_(std::make_shared<State>()) {
    set_event_sink([state = state_](std::string name, std::string payload) {
      std::lock_guard guard(state->lock);
      state->events.push_back({std::move(name), Json::parse(payload)});
      state->changed.notify_all();
    });
  }
  ~EventRecorder() { set_event_sink(nullptr); }
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  std::vector<RecordedEvent> snapshot() {
    std::lock_guard guard(state_->lock);
    return state_->events;
  }

  // Waits until `pred` holds for the events so far; returns whether it did in time.
  bool wait_for(const std::function<bool(const std::vector<RecordedEvent>&)>& pred,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock guard(state_->lock);
    return state_->changed.wait_for(guard, limit, [&] { return pred(state_->events); });
  }

  std::vector<RecordedEvent> named(const std::string& name) { return only(snapshot(), name); }

  static std::vector<RecordedEvent> only(const std::vector<RecordedEvent>& all, const std::string& name) {
    std::vector<RecordedEvent> out;
    for (auto& e : all) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }

 private:
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<RecordedEvent> events;
  };
  std::shared_ptr<State> state_;
};

struct Answer {
  bool handled = false;
  bool ok = false;
  Json value;
};

// Calls a command through the dispatcher and waits for its one answer.
inline Answer call(const std::string& name, Json args, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  struct Slot {
    std::mutex lock;
    std::condition_variable done;
    std::optional<CommandResult> result;
  };
  auto slot = std::make_shared<Slot>();
  Answer answer;
  answer.handled = invoke_handler(name, RequestBody{false, std::move(args)}, [slot](CommandResult r) {
    std::lock_guard guard(slot->lock);
    slot->result = std::move(r);
    slot->done.notify_all();
  });
  if (!answer.handled) return answer;
  std::unique_lock guard(slot->lock);
  if (!slot->done.wait_for(guard, limit, [&] { return slot->result.has_value(); })) {
    answer.value = "test: no answer in time";
    return answer;
  }
  answer.ok = slot->result->ok;
  answer.value = slot->result->value;
  return answer;
}

// KEY=VALUE lines as the fixture scripts write them.
inline std::map<std::string, std::string> read_state_file(const std::string& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

}  // namespace vintral::rdp::testing
