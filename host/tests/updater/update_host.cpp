// The application for the end-to-end update test: its version is fixed at build time
// (VINTRAL_TEST_VERSION), the updater's settings come from a file, and a page script can report
// on standard output.
//   vintral-update-host [--data-dir=DIR] --updater-settings=FILE [--probe-script=FILE]
// FILE holds {"endpoints": [...], "pubkey": "...", "caFile": "..."}.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/context_thread.h"
#include "lib/register_lib_commands.h"
#include "lib/setup_main_window.h"
#include "rdp/rdp_module_loader.h"
#include "shell/plugins/plugins.h"
#include "shell/shell.h"
#include "ssh/register_ssh_commands.h"

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each call prints "report " and its arguments as one line, since `dump` without an indent adds no
// line breaks. The flush makes the line visible at once when stdout is a pipe, and the page gets
// its reply only afterwards.
vintral::shell::Plugin report_plugin() {
  vintral::shell::Plugin p;
  p.name = "probe";
  p.commands["report"] = [](const vintral::Json& args, vintral::Resolver reply) {
    std::fputs(("report " + args.dump() + "\n").c_str(), stdout);
    std::fflush(stdout);
    reply(vintral::CommandResult::success());
  };
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  vintral::shell::Builder builder = vintral::shell::default_builder(argc, argv);
  // Elements of an initializer list are const, so each plugin is copied into the loop variable and
  // that copy is moved on.
  for (auto plugin : {vintral::shell::window_state_plugin(), vintral::shell::opener_plugin(),
                      vintral::shell::updater_plugin(), vintral::shell::dialog_plugin(),
                      vintral::shell::process_plugin(), report_plugin()})
    builder.plugins.push_back(std::move(plugin));
  builder.setup = vintral::setup_main_window;
  builder.command_handler = vintral::invoke_handler;
  vintral::register_lib_commands();
  vintral::ssh::register_ssh_commands();
  vintral::rdp::register_rdp_commands(vintral::rdp::rdp_module_beside_executable);
  vintral::Json updater_settings = vintral::Json::object();
  // 15 and 19 are the lengths of the two option prefixes. Repeated probe scripts add up, while the
  // last settings file replaces earlier ones.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--probe-script=")) builder.extra_page_scripts.push_back(read_file(arg.substr(15)));
    if (arg.starts_with("--updater-settings=")) updater_settings = vintral::Json::parse(read_file(arg.substr(19)));
  }
  vintral::AppContext context = vintral::build_context_on_own_thread(vintral::build_app_context);
  // These overrides must come before the context is moved into `run_application`.
  context.config.version_text = VINTRAL_TEST_VERSION;
  context.config.plugin_settings["updater"] = updater_settings;
  // The entry joins the plugin's name and its command, so it has to change with either of them.
  context.capability.allowed.insert("plugin:probe|report");
  auto outcome = vintral::shell::run_application(std::move(builder), std::move(context));
  // A string is a startup error and ends with code 101, and an int is the application's own exit
  // code.
  if (const auto* error = std::get_if<std::string>(&outcome)) {
    std::fprintf(stderr, "running the application failed: %s\n", error->c_str());
    return 101;
  }
  // `_Exit` skips static destructors and exit handlers and need not flush streams, so open output
  // is flushed first.
  std::fflush(nullptr);
  std::_Exit(std::get<int>(outcome));
}
