/*
 * Starts and ends the application: it reads the options, fills the one shared ShellState, brings
 * up GTK and WebKit, creates the main window and runs the main loop. run_application must come
 * before any use of state(), since it sets the pointer that state() dereferences. request_exit
 * stores the exit code, runs the exit hooks, destroys the window and stops the loop, after which
 * run_application returns that code.
 */
#include "shell/shell.h"

#include <fmt/format.h>

#include <cstring>

#include "shell/asset_scheme.h"
#include "shell/automation.h"
#include "shell/event_delivery.h"
#include "shell/main_window.h"
#include "shell/plugins/plugins.h"
#include "shell/shell_state.h"
#include "shell/software_drawing.h"

namespace vintral::shell {
namespace {

// Null until run_application sets it. find_window copes with null, but state() and app_context()
// need it set.
ShellState* g_state = nullptr;

ShellOptions parse_options(int argc, char** argv) {
  ShellOptions options;
  for (int i = 0; i < argc; ++i) options.argv.emplace_back(argv[i]);
  // Starts at 1 to pass over the program name. Unknown arguments are ignored, and the last
  // --data-dir= wins.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--automation") options.automation = true;
    if (arg.starts_with("--data-dir=")) options.data_dir = std::string(arg.substr(std::strlen("--data-dir=")));
  }
  return options;
}

std::filesystem::path default_data_dir(const std::string& identifier) {
  return std::filesystem::path(g_get_user_data_dir()) / identifier;
}

WebKitWebContext* make_web_context(const std::filesystem::path& data_dir) {
  const auto web_data = data_dir / "webview";
  const auto web_cache = data_dir / "webview-cache";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", web_data.c_str(),
                                                                   "base-cache-directory", web_cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // The context keeps its own reference to the data manager, so ours can go.
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

}  // namespace

ShellState& state() { return *g_state; }

std::string local_origin() { return "app://localhost"; }

bool is_local_origin_uri(const char* uri) {
  if (uri == nullptr) return false;
  const std::string origin = local_origin();
  return std::strncmp(uri, origin.c_str(), origin.size()) == 0 && (uri[origin.size()] == '/' || uri[origin.size()] == 0);
}

void request_exit(int code, std::function<void()> after_exit_handlers) {
  ShellState& s = state();
  // The first exit code wins, and a call made from an exit hook or during the window's destruction
  // ends here.
  if (s.exit_code) return;
  s.exit_code = code;
  for (auto& plugin : s.plugins)
    if (plugin.on_exit) plugin.on_exit();
  if (after_exit_handlers) after_exit_handlers();
  if (s.window != nullptr) {
    GtkWidget* window = GTK_WIDGET(s.window);
    // Cleared before the destruction, so code that runs during it finds no window in the state.
    // The exit hooks above still need the pointer, so they run earlier.
    s.window = nullptr;
    s.view = nullptr;
    gtk_widget_destroy(window);
  }
  gtk_main_quit();
}

Builder default_builder(int argc, char** argv) {
  Builder builder;
  builder.options = parse_options(argc, argv);
  // window_state_plugin is not among these defaults; a host that wants the placement kept adds it
  // to the list.
  builder.plugins = {app_plugin(), event_plugin(), window_plugin(), resources_plugin()};
  return builder;
}

std::variant<int, std::string> run_application(Builder builder, AppContext context) {
  static ShellState shell_state;
  g_state = &shell_state;
  ShellState& s = shell_state;
  s.options = std::move(builder.options);
  s.plugins = std::move(builder.plugins);
  s.command_handler = std::move(builder.command_handler);
  s.extra_page_scripts = std::move(builder.extra_page_scripts);
  s.context = std::move(context);
  s.nonce = make_nonce();
  s.data_dir = s.options.data_dir.empty() ? default_data_dir(s.context.config.identifier)
                                          : std::filesystem::path(s.options.data_dir);

  // Sets environment variables, so it must precede the first WebKit call, which would otherwise
  // miss them.
  skip_unused_gpu_probes();
  if (!gtk_init_check(nullptr, nullptr)) return std::string("cannot open the display");
  // Every theme of the page is dark; native dialogs and the page's pop-up lists follow it.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  s.web_context = make_web_context(s.data_dir);
  register_asset_scheme(s.web_context);
  if (s.options.automation) allow_automation(s.web_context);

  install_event_delivery(s.web_context);
  create_main_window();
  // create_main_window returns nothing; its outcome is read from the state.
  if (s.window == nullptr || s.view == nullptr) return std::string("cannot create window main");
  if (builder.setup) builder.setup();
  gtk_main();
  remove_event_delivery();
  // The code is 0 when the loop ended without request_exit.
  return s.exit_code.value_or(0);
}

}  // namespace vintral::shell

namespace vintral::shell {

GtkWindow* find_window(std::string_view label) {
  if (g_state == nullptr || g_state->window == nullptr || g_state->view == nullptr) return nullptr;
  if (label != g_state->context.config.main_window.label) return nullptr;
  return g_state->window;
}

const AppContext& app_context() { return g_state->context; }

bool set_square_corners(GtkWindow*) { return false; }

}  // namespace vintral::shell
