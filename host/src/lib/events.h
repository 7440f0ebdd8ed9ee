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

// Told once what became of an event: true when the page's listeners for it have run, false when
// it was dropped (nobody listens, the page went away). Called on the UI thread by the shell, and
// inline by test sinks, so a producer must not hold a lock of its own while it emits.
using EventTaken = std::function<void(bool delivered)>;

// Where emitted events go: the shell's delivery queue in the application, a recorder in tests.
// Called from any thread; must keep the order of events emitted by one thread, and call `taken`
// (which may be empty) exactly once.
using TrackedEventSink = std::function<void(std::string name, std::string payload_json, EventTaken taken)>;
void set_event_sink(TrackedEventSink sink);
// A sink that only records: every event counts as taken as soon as the sink returns.
using EventSink = std::function<void(std::string name, std::string payload_json)>;
void set_event_sink(EventSink sink);
void set_event_sink(std::nullptr_t);

// Whether the page has a listener for this event name right now; any thread. The shell installs
// the answer; without one every name counts as listened to.
using ListenerProbe = std::function<bool(std::string_view name)>;
void set_listener_probe(ListenerProbe probe);
bool page_listens(std::string_view name);

// Serialises the payload once and hands it to the sink. False for a name that breaks the
// rule, or when no sink is installed; senders ignore the outcome.
bool emit_event(std::string_view name, const Json& payload);
// The same for a payload that is already JSON text.
bool emit_event_json(std::string_view name, std::string payload_json);
// The same, and `taken` learns what became of the event (see EventTaken). When this returns
// false, `taken` is never called.
bool emit_event_json_then(std::string_view name, std::string payload_json, EventTaken taken);

}  // namespace vintral
