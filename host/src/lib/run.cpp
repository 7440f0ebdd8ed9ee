/*
 * Starts the application from a configuration gathered in full beforehand: plug-ins, setup hook
 * and command handler go into the builder, the command groups are registered beside it, and the
 * context is built last. Builder and context are then moved into the shell, so this function can
 * add nothing to either afterwards.
 */
#include "lib/run.h"

#include <cstdio>
#include <cstdlib>

#include "lib/context_thread.h"
#include "lib/register_lib_commands.h"
#include "lib/setup_main_window.h"
#include "rdp/rdp_module_loader.h"
#include "shell/launch/launch_commands.h"
#include "shell/plugins/plugins.h"
#include "shell/shell.h"
#include "ssh/known_hosts.h"
#include "ssh/register_ssh_commands.h"

namespace vintral {

void run(int argc, char** argv) {
  shell::Builder builder = shell::default_builder(argc, argv);
  if (!builder.options.data_dir.empty()) ssh::set_known_hosts_folder(builder.options.data_dir);
  for (auto plugin : {shell::window_state_plugin(), shell::opener_plugin(), shell::updater_plugin(),
                      shell::dialog_plugin(), shell::process_plugin()})
    builder.plugins.push_back(std::move(plugin));
  builder.setup = setup_main_window;
  builder.command_handler = invoke_handler;
  register_lib_commands();
  launch::bind_launch_commands();
  ssh::register_ssh_commands();
  rdp::register_rdp_commands(rdp::rdp_module_beside_executable);

  AppContext context = build_context_on_own_thread(build_app_context);

  auto outcome = shell::run_application(std::move(builder), std::move(context));
  if (const auto* error = std::get_if<std::string>(&outcome)) {
    std::fprintf(stderr, "running the application failed: %s\n", error->c_str());
    // _Exit skips stdio flushing, static destructors and atexit handlers, so buffered output has
    // to be pushed out by hand first.
    std::fflush(stderr);
    std::_Exit(101);
  }
  std::fflush(nullptr);
  // Worker and reader threads may still be inside a session; they end with the process.
  std::_Exit(std::get<int>(outcome));
}

}  // namespace vintral
