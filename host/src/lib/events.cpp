/*
 * Passes named events from any thread to whichever sink is installed, after checking the name. The
 * emit functions narrow down to emit_event_json_then, which makes the one call to the sink. The
 * sink and the listener probe are held in atomic shared pointers, so they can be swapped while
 * other threads emit.
 */
#include "lib/events.h"

#include <atomic>
#include <glib.h>
#include <memory>

namespace vintral {
namespace {

std::atomic<std::shared_ptr<const TrackedEventSink>> g_sink;
std::atomic<std::shared_ptr<const ListenerProbe>> g_probe;

}  // namespace

bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  const char* p = name.data();
  const char* end = p + name.size();
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      if (!(g_ascii_isalnum(static_cast<char>(c)) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
      ++p;
      continue;
    }
    const char* next = g_utf8_find_next_char(p, end);
    // Null means no further character starts before the end, so the last one runs up to `end`.
    if (next == nullptr) next = end;
    const gunichar ch = g_utf8_get_char_validated(p, next - p);
    // The two negative values mark invalid and incomplete UTF-8.
    if (ch == static_cast<gunichar>(-1) || ch == static_cast<gunichar>(-2) || !g_unichar_isalnum(ch)) return false;
    p = next;
  }
  return true;
}

void set_event_sink(TrackedEventSink sink) {
  // An empty function is stored as null, so emitters need only test the pointer.
  g_sink.store(sink ? std::make_shared<const TrackedEventSink>(std::move(sink)) : nullptr);
}

void set_event_sink(EventSink sink) {
  if (!sink) return set_event_sink(nullptr);
  set_event_sink(TrackedEventSink([sink = std::move(sink)](std::string name, std::string payload, EventTaken taken) {
    sink(std::move(name), std::move(payload));
    // A plain sink cannot report back, so delivery is confirmed for it here.
    if (taken) taken(true);
  }));
}

void set_event_sink(std::nullptr_t) { g_sink.store(nullptr); }

void set_listener_probe(ListenerProbe probe) {
  g_probe.store(probe ? std::make_shared<const ListenerProbe>(std::move(probe)) : nullptr);
}

bool page_listens(std::string_view name) {
  auto probe = g_probe.load();
  return !probe || (*probe)(name);
}

bool emit_event(std::string_view name, const Json& payload) {
  if (!is_valid_event_name(name)) return false;
  // Invalid UTF-8 in the payload becomes replacement characters; the default handler would throw.
  return emit_event_json(name, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool emit_event_json(std::string_view name, std::string payload_json) {
  return emit_event_json_then(name, std::move(payload_json), nullptr);
}

bool emit_event_json_then(std::string_view name, std::string payload_json, EventTaken taken) {
  if (!is_valid_event_name(name)) return false;
  // This local reference keeps the sink alive through the call even if another thread replaces it.
  auto sink = g_sink.load();
  if (!sink) return false;
  (*sink)(std::string(name), std::move(payload_json), std::move(taken));
  return true;
}

}  // namespace vintral
