#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/events.h"

namespace vintral {

struct QueuedEvent {
  std::string name;
  std::string payload_json;
  EventTaken taken = {};  // may be empty
};

// The JSON text [[name, payload], ...] the page's delivery function takes, in queue order, leaving out
// events nobody listens to; "[]" when none is left.
std::string event_batch_json(const std::vector<QueuedEvent>& events,
                             const std::function<bool(const std::string& name)>& has_listener);

// A batch of one event as the text around its payload: head + payload + tail equals
// event_batch_json of that event alone, so a large payload can be written out without being
// copied into a joined text first.
struct BatchFrame {
  std::string head;
  std::string tail;
};
BatchFrame single_event_batch_frame(const std::string& name);

}  // namespace vintral
