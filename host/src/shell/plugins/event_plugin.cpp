/*
 * Lets the page subscribe to events, unsubscribe and emit them by name. Each command first
 * validates the name through event_name, which sends the rejection itself, so a command returns
 * without replying when that fails.
 */
#include <cstdint>

#include "lib/events.h"
#include "shell/event_delivery.h"
#include "shell/plugins/plugins.h"

namespace vintral::shell {
namespace {

// The event name of a listen/unlisten/emit call, or the rejection text.
bool event_name(const Json& args, std::string& name, Resolver& reply) {
  auto it = args.is_object() ? args.find("event") : args.end();
  if (it == args.end() || !it->is_string() || !is_valid_event_name(it->get_ref<const std::string&>())) {
    reply(CommandResult::failure(std::string(kInvalidEventNameText)));
    return false;
  }
  name = it->get<std::string>();
  return true;
}

// Sends no reply, leaving the outcome to the caller. Values such as -1, 1.5 or "7" are refused.
// Callers run event_name first, so `args` is an object by now.
bool listener_id(const Json& args, const char* key, std::uint64_t& id) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number_unsigned()) return false;
  id = it->get<std::uint64_t>();
  return true;
}

}  // namespace

Plugin event_plugin() {
  Plugin p;
  p.name = "event";
  p.commands["listen"] = [](const Json& args, Resolver reply) {
    std::string name;
    if (!event_name(args, name, reply)) return;
    std::uint64_t id = 0;
    if (!listener_id(args, "handler", id))
      return reply(CommandResult::failure("invalid args `handler` for command `listen`: expected a listener number"));
    add_listener(id, name);
    reply(CommandResult::success(id));
  };
  p.commands["unlisten"] = [](const Json& args, Resolver reply) {
    std::string name;
    if (!event_name(args, name, reply)) return;
    std::uint64_t id = 0;
    // A missing or malformed id removes nothing, yet the call still succeeds.
    if (listener_id(args, "eventId", id)) remove_listener(id);
    reply(CommandResult::success());
  };
  p.commands["emit"] = [](const Json& args, Resolver reply) {
    std::string name;
    if (!event_name(args, name, reply)) return;
    // An emit without a payload sends null.
    emit_event(name, args.value("payload", Json()));
    reply(CommandResult::success());
  };
  return p;
}

}  // namespace vintral::shell
