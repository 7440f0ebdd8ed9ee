#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "lib/app_context.h"
#include "lib/dispatcher.h"
#include "lib/json.h"

namespace vintral::shell {

// A plug-in command; runs on the UI thread and answers through `reply` exactly once.
using PluginCommand = std::function<void(const Json& args, Resolver reply)>;

// A shell plug-in: its commands ("plugin:<name>|<command>"), an optional page script
// (a built-in text injected into the start page) and hooks around the window's life.
struct Plugin {
  std::string name;
  std::unordered_map<std::string, PluginCommand> commands;
  std::string page_script;
  std::function<void()> on_window_created;  // before the window is first shown
  std::function<void()> on_exit;            // while the window still exists
};

using CommandHandler = std::function<bool(std::string_view name, RequestBody body, Resolver resolve)>;

// Process options taken from the command line.
struct ShellOptions {
  bool automation = false;  // test runs: WebKitWebDriver may drive the window
  std::string data_dir;     // the per-user application folder; default under XDG data home
  std::vector<std::string> argv;
};

struct Builder {
  ShellOptions options;
  std::vector<Plugin> plugins;
  std::function<void()> setup;
  CommandHandler command_handler;
  std::vector<std::string> extra_page_scripts;  // test hosts only: sources run after the page has loaded
};

// The shell's defaults: options from the command line, the core plug-ins (app, event, window).
Builder default_builder(int argc, char** argv);

// Runs the application: initialises the plug-ins in order, creates the window of the
// configuration, calls the setup hook and runs the event loop. Returns the exit code, or
// the reason the shell could not run.
std::variant<int, std::string> run_application(Builder builder, AppContext context);

}  // namespace vintral::shell

#include <gtk/gtk.h>

namespace vintral::shell {

// The window with this label, if the shell has it and it holds exactly one web view; UI thread only.
GtkWindow* find_window(std::string_view label);
const AppContext& app_context();

// Asks the window manager for square corners. X11 window managers offer no such request, so this
// reports false there and the window keeps whatever corners the manager draws.
bool set_square_corners(GtkWindow* window);

}  // namespace vintral::shell
