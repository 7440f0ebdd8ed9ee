#pragma once

#include <string>
#include <string_view>

#include "lib/command_result.h"
#include "lib/events.h"
#include "rdp/rdp_connect.h"
#include "rdp/session_command.h"

namespace vintral::rdp {

// The remote desktop stack behind the rdp_ commands as one record of entry points. The application
// loads it from its own shared object on first use, so FreeRDP and its codecs stay out of the process
// until a remote desktop is opened; test hosts link the stack in.
struct RdpModule {
  CommandResult (*connect)(ConnectRequest request);
  bool (*is_connected)(const std::string& id);
  CommandResult (*send)(const std::string& id, SessionCommand command);
  CommandResult (*request_redraw)(const std::string& id);
  CommandResult (*disconnect)(const std::string& id);
  int (*running_session_threads)();  // they end on their own, after a disconnect
};

// What the loaded stack uses of the host process: its event channel.
struct HostServices {
  bool (*emit_event_json)(std::string_view name, std::string payload_json);
  bool (*is_valid_event_name)(std::string_view name);
  bool (*emit_event_json_then)(std::string_view name, std::string payload_json, EventTaken taken);
  bool (*page_listens)(std::string_view name);
};

// The stack linked into this binary.
const RdpModule& linked_rdp_module();

}  // namespace vintral::rdp

// The shared object's one exported symbol: keeps `services` and answers the stack's record.
extern "C" const vintral::rdp::RdpModule* vintral_rdp_module(const vintral::rdp::HostServices* services);
