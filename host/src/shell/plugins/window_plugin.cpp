/*
 * Builds the plug-in through which the page minimises, maximises, drags and closes the main
 * window. Each command body is wrapped by on_main_window, which checks the label and the window
 * first and then passes the body's result to the reply. The window, its label and the last mouse
 * press are read from the shared shell state at call time, so the plug-in can be built before that
 * state exists.
 */
#include <fmt/format.h>

#include "shell/plugins/plugins.h"
#include "shell/shell_state.h"

namespace vintral::shell {
namespace {

// Every window command names its window; only `main` exists.
PluginCommand on_main_window(std::function<CommandResult(GtkWindow*)> body) {
  return [body = std::move(body)](const Json& args, Resolver reply) {
    const std::string& label = state().context.config.main_window.label;
    // A missing or non-string label, or arguments that are not an object, stand for the main
    // window.
    const std::string requested = args.is_object() && args.contains("label") && args["label"].is_string()
                                      ? args["label"].get<std::string>()
                                      : label;
    if (requested != label || state().window == nullptr)
      return reply(CommandResult::failure(fmt::format("window not found: {}", requested)));
    reply(body(state().window));
  };
}

}  // namespace

Plugin window_plugin() {
  Plugin p;
  p.name = "window";
  p.page_script = "drag.js";
  p.commands["minimize"] = on_main_window([](GtkWindow* w) {
    gtk_window_iconify(w);
    return CommandResult::success();
  });
  p.commands["maximize"] = on_main_window([](GtkWindow* w) {
    gtk_window_maximize(w);
    return CommandResult::success();
  });
  p.commands["unmaximize"] = on_main_window([](GtkWindow* w) {
    gtk_window_unmaximize(w);
    return CommandResult::success();
  });
  p.commands["toggle_maximize"] = on_main_window([](GtkWindow* w) {
    if (gtk_window_is_maximized(w))
      gtk_window_unmaximize(w);
    else
      gtk_window_maximize(w);
    return CommandResult::success();
  });
  p.commands["is_maximized"] = on_main_window([](GtkWindow* w) {
    return CommandResult::success(static_cast<bool>(gtk_window_is_maximized(w)));
  });
  p.commands["close"] = on_main_window([](GtkWindow*) {
    // The first exit request destroys the window before it returns, so the window pointer must not
    // be used after this call.
    request_exit(0);
    return CommandResult::success();
  });
  p.commands["start_dragging"] = on_main_window([](GtkWindow* w) {
    const auto& press = state().last_press;
    // Button 0 is the initial value of the recorded press, so there is nothing to start a move
    // from.
    if (press.button == 0) return CommandResult::failure("start_dragging: no mouse button is pressed");
    gtk_window_begin_move_drag(w, press.button, press.root_x, press.root_y, press.time);
    return CommandResult::success();
  });
  return p;
}

}  // namespace vintral::shell
