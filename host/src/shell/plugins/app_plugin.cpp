#include <cstdlib>
#include <fstream>

#include "shell/plugins/plugins.h"
#include "shell/shell_state.h"

namespace vintral::shell {

Plugin app_plugin() {
  Plugin p;
  p.name = "app";
  p.commands["version"] = [](const Json&, Resolver reply) {
    reply(CommandResult::success(state().context.config.version_text));
  };
  p.commands["name"] = [](const Json&, Resolver reply) {
    reply(CommandResult::success(state().context.config.product_name));
  };
  p.commands["identifier"] = [](const Json&, Resolver reply) {
    reply(CommandResult::success(state().context.config.identifier));
  };
  // The page's first frame is on screen: the run script waits for this file before its screenshot.
  p.commands["page_drawn"] = [](const Json&, Resolver reply) {
    if (const char* marker = std::getenv("VINTRAL_DRAWN_FILE"); marker != nullptr && *marker != 0) {
      std::ofstream(marker).put('\n');
    }
    reply(CommandResult::success());
  };
  return p;
}

}  // namespace vintral::shell
