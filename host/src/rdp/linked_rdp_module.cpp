#include "rdp/control_commands.h"
#include "rdp/rdp_module.h"
#include "rdp/session_task.h"
#include "rdp/stack_warm_up.h"

namespace vintral::rdp {

const RdpModule& linked_rdp_module() {
  start_stack_warm_up();  // while the page still sets up its first connect
  static const RdpModule stack{&rdp_connect, &is_connected, &send_session_command, &request_redraw, &disconnect_session,
                                 &running_session_threads};
  return stack;
}

}  // namespace vintral::rdp
