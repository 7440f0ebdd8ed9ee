#pragma once

#include "shell/shell.h"

namespace vintral::shell {

// The shell's core: identity queries, event subscriptions, the window's own commands.
Plugin app_plugin();
Plugin event_plugin();
Plugin window_plugin();
Plugin resources_plugin();  // handles the page holds (pending updates) and their closing

// The plug-ins that the application registers, in their order.
Plugin window_state_plugin();
Plugin opener_plugin();
Plugin updater_plugin();
Plugin dialog_plugin();
Plugin process_plugin();

}  // namespace vintral::shell
