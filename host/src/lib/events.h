#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "lib/json.h"

namespace vintral {

// Letters and digits of any script, '-', '/', ':' and '_'; nothing else, and not empty.
bool is_valid_event_name(std::string_view name);
inline constexpr std::string_view kInvalidEventNameText =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Where emitted events go: the shell's delivery queue in the application, a recorder in tests.
// Called from any thread; must keep the order of events emitted by one thread.
using EventSink = std::function<void(std::string name, std::string payload_json)>;
void set_event_sink(EventSink sink);

// Serialises the payload once and hands it to the sink. False for a name that breaks the
// rule, or when no sink is installed; senders ignore the outcome.
bool emit_event(std::string_view name, const Json& payload);
// The same for a payload that is already JSON text.
bool emit_event_json(std::string_view name, std::string payload_json);

}  // namespace vintral
