#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "lib/app_context.h"
#include "lib/window_state.h"
#include "shell/shell.h"

namespace vintral::shell {

// The shell's process-wide state. Touched only on the UI thread.
struct ShellState {
  AppContext context;
  ShellOptions options;
  std::vector<Plugin> plugins;
  CommandHandler command_handler;
  std::vector<std::string> extra_page_scripts;
  std::string nonce;
  std::filesystem::path data_dir;

  WebKitWebContext* web_context = nullptr;
  GtkWindow* window = nullptr;  // window `main`; null once closed
  WebKitWebView* view = nullptr;

  // Last primary-button press on the page: a window move starts from it.
  struct Press {
    int button = 0;
    int root_x = 0;
    int root_y = 0;
    guint32 time = 0;
  } last_press;

  // Normal (not maximised) placement, kept current while the window moves and resizes.
  WindowState placement;
  bool placement_known = false;

  std::optional<int> exit_code;  // set when the event loop is asked to end
};

ShellState& state();

// Ends the event loop with `code`: runs the plug-ins' exit handlers (the window still exists),
// then `after_exit_handlers`, then closes the window. Later calls do nothing.
void request_exit(int code, std::function<void()> after_exit_handlers = {});

// Window-state bookkeeping: the normal placement, recorded as the window moves and resizes.
void track_window_placement(GtkWindow* window);

std::string local_origin();  // "app://localhost"
bool is_local_origin_uri(const char* uri);

}  // namespace vintral::shell
