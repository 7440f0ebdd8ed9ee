#include "lib/events.h"

#include <atomic>
#include <glib.h>
#include <memory>

namespace vintral {
namespace {

std::atomic<std::shared_ptr<const EventSink>> g_sink;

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
    if (next == nullptr) next = end;
    const gunichar ch = g_utf8_get_char_validated(p, next - p);
    if (ch == static_cast<gunichar>(-1) || ch == static_cast<gunichar>(-2) || !g_unichar_isalnum(ch)) return false;
    p = next;
  }
  return true;
}

void set_event_sink(EventSink sink) {
  g_sink.store(sink ? std::make_shared<const EventSink>(std::move(sink)) : nullptr);
}

bool emit_event(std::string_view name, const Json& payload) {
  if (!is_valid_event_name(name)) return false;
  return emit_event_json(name, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool emit_event_json(std::string_view name, std::string payload_json) {
  if (!is_valid_event_name(name)) return false;
  auto sink = g_sink.load();
  if (!sink) return false;
  (*sink)(std::string(name), std::move(payload_json));
  return true;
}

}  // namespace vintral
