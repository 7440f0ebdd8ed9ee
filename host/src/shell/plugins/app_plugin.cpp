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
  return p;
}

}  // namespace vintral::shell
