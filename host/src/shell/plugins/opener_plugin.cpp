/*
 * Opens an address from the page in the desktop's default handler. The argument's type is checked
 * first, then the capability's scope, and only an allowed address reaches the launch; each failure
 * answers with its own text.
 */
#include <fmt/format.h>
#include <gio/gio.h>

#include "lib/capability.h"
#include "shell/plugins/plugins.h"
#include "shell/shell_state.h"
#include "shell/software_drawing.h"

namespace vintral::shell {

Plugin opener_plugin() {
  Plugin p;
  p.name = "opener";
  p.page_script = "opener.js";
  p.commands["open_url"] = [](const Json& args, Resolver reply) {
    if (!args.is_object() || !args.contains("url") || !args["url"].is_string())
      return reply(CommandResult::failure("invalid args `url` for command `open_url`: expected a string"));
    const std::string url = args["url"].get<std::string>();
    // Must stay ahead of the launch, since the address comes from the page as it is.
    if (!opener_scope_allows(state().context.capability, url))
      return reply(CommandResult::failure("Not allowed to open this URL: only mailto:, tel:, http:// and https:// addresses "
                                          "are handed to the system"));
    GError* error = nullptr;
    GAppLaunchContext* launch = launch_context_without_engine_settings();
    const bool launched = g_app_info_launch_default_for_uri(url.c_str(), launch, &error);
    g_object_unref(launch);
    if (!launched) {
      // The message is copied before the error that owns it is freed; a failure without an error
      // object gets a generic reason.
      std::string reason = error ? error->message : "no handler";
      if (error) g_error_free(error);
      return reply(CommandResult::failure(fmt::format("Failed to open the URL: {}", reason)));
    }
    reply(CommandResult::success());
  };
  return p;
}

}  // namespace vintral::shell
