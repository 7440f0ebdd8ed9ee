// Built into the shared object only: the host's event channel reaches the stack through the
// services it hands over when it loads the object.
#include "lib/events.h"
#include "rdp/rdp_module.h"

namespace {

vintral::rdp::HostServices g_host{};

}  // namespace

namespace vintral {

bool emit_event_json(std::string_view name, std::string payload_json) {
  return g_host.emit_event_json(name, std::move(payload_json));
}

bool is_valid_event_name(std::string_view name) { return g_host.is_valid_event_name(name); }

bool emit_event_json_then(std::string_view name, std::string payload_json, EventTaken taken) {
  return g_host.emit_event_json_then(name, std::move(payload_json), std::move(taken));
}

bool page_listens(std::string_view name) { return g_host.page_listens(name); }

}  // namespace vintral

extern "C" __attribute__((visibility("default"))) const vintral::rdp::RdpModule* vintral_rdp_module(
    const vintral::rdp::HostServices* services) {
  g_host = *services;
  return &vintral::rdp::linked_rdp_module();
}
