#include <fmt/format.h>

#include <filesystem>
#include <vector>

#include "shell/plugins/plugins.h"
#include "shell/shell_state.h"
#include "updater/installation.h"

namespace vintral::shell {
namespace {

// Starts this program again with the arguments it was started with. In an installation that an
// update has switched meanwhile, that is the new release's executable.
bool start_new_instance() {
  std::vector<char*> argv;
  std::error_code unreadable;
  const auto running = std::filesystem::read_symlink("/proc/self/exe", unreadable);
  std::string self = unreadable ? std::string("/proc/self/exe") : updater::restart_executable(running).string();
  argv.push_back(self.data());
  for (std::size_t i = 1; i < state().options.argv.size(); ++i) argv.push_back(state().options.argv[i].data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  const bool started = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
  if (error) {
    g_printerr("restart failed: %s\n", error->message);
    g_error_free(error);
  }
  return started;
}

}  // namespace

Plugin process_plugin() {
  Plugin p;
  p.name = "process";
  p.commands["exit"] = [](const Json& args, Resolver reply) {
    const int code = args.is_object() && args.contains("code") && args["code"].is_number_integer() ? args["code"].get<int>() : 0;
    reply(CommandResult::success());
    request_exit(code);
  };
  p.commands["restart"] = [](const Json&, Resolver reply) {
    reply(CommandResult::success());
    // The exit handlers run first, so the new instance reads the window state this one leaves.
    request_exit(0, [] { start_new_instance(); });
  };
  return p;
}

}  // namespace vintral::shell
