/*
 * Writes queued events as one JSON array for the page.
 */
#include "lib/event_batch.h"

#include "lib/json.h"

namespace vintral {

std::string event_batch_json(const std::vector<QueuedEvent>& events,
                             const std::function<bool(const std::string& name)>& has_listener) {
  std::size_t size = 2;
  // Brackets, quotes and commas take 6 of the 8 bytes; escapes in a name may still make the text
  // grow.
  for (const auto& event : events) size += event.name.size() + event.payload_json.size() + 8;
  std::string text = "[";
  text.reserve(size);
  for (const auto& event : events) {
    if (!has_listener(event.name)) continue;
    // More than the opening bracket means an event precedes this one; skipped events leave no
    // comma.
    if (text.size() > 1) text.push_back(',');
    text.push_back('[');
    text.append(Json(event.name).dump());
    text.push_back(',');
    text.append(event.payload_json);
    text.push_back(']');
  }
  text.push_back(']');
  return text;
}

BatchFrame single_event_batch_frame(const std::string& name) {
  return {"[[" + Json(name).dump() + ",", "]]"};
}

}  // namespace vintral
