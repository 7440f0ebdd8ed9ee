#include <fmt/format.h>

#include "shell/plugins/plugins.h"

namespace vintral::shell {

// Holds the updater's place in the plug-in order; update checks and installs are not built yet.
Plugin updater_plugin() {
  Plugin p;
  p.name = "updater";
  for (const char* command : {"check", "download", "install", "download_and_install"}) {
    p.commands[command] = [command](const Json&, Resolver reply) {
      reply(CommandResult::failure(fmt::format("Command plugin:updater|{} is not offered by this shell", command)));
    };
  }
  return p;
}

}  // namespace vintral::shell
