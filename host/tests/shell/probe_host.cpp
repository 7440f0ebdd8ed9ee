// The application (its shell and every command body) with one extra plug-in, "probe", for end-to-end tests and benchmarks:
// it emits events from a worker of the async runtime, records page timings and prints reports.
//   vintral-probe [--automation] [--data-dir=DIR] [--probe-script=FILE]
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/async_runtime.h"
#include "lib/context_thread.h"
#include "lib/events.h"
#include "lib/register_lib_commands.h"
#include "lib/setup_main_window.h"
#include "shell/plugins/plugins.h"
#include "rdp/rdp_module_loader.h"
#include "shell/shell.h"
#include "ssh/register_ssh_commands.h"

namespace {

using vintral::CommandResult;
using vintral::Json;
using vintral::Resolver;

double now_epoch_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

void print_line(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

vintral::shell::Plugin probe_plugin() {
  vintral::shell::Plugin p;
  p.name = "probe";
  // emit_from_worker {event, count, payloadBytes}: a worker emits `count` events, each
  // {"n": i, "data": "<payloadBytes x>"}, then one "<event>-done" event.
  p.commands["emit_from_worker"] = [](const Json& args, Resolver reply) {
    const std::string event = args.value("event", std::string("probe"));
    const int count = args.value("count", 1);
    const std::size_t bytes = args.value("payloadBytes", std::size_t{0});
    vintral::spawn_task([event, count, bytes] {
      const std::string data(bytes, 'x');
      for (int i = 0; i < count; ++i) vintral::emit_event(event, Json{{"n", i}, {"data", data}});
      vintral::emit_event(event + "-done", Json{{"count", count}, {"at", now_epoch_ms()}});
    });
    reply(CommandResult::success());
  };
  // emit_sequence {event, sizes, mark}: one worker emits one event per entry of `sizes`, in order,
  // each {"n": i, "mark": mark, "data": "<size x>"}.
  p.commands["emit_sequence"] = [](const Json& args, Resolver reply) {
    const std::string event = args.value("event", std::string("probe"));
    const std::vector<std::size_t> sizes = args.value("sizes", std::vector<std::size_t>{});
    const std::string mark = args.value("mark", std::string());
    vintral::spawn_task([event, sizes, mark] {
      for (std::size_t i = 0; i < sizes.size(); ++i)
        vintral::emit_event(event, Json{{"n", i}, {"mark", mark}, {"data", std::string(sizes[i], 'x')}});
    });
    reply(CommandResult::success());
  };
  // emit_timed {event, payloadBytes}: one event whose payload carries the time it was emitted.
  p.commands["emit_timed"] = [](const Json& args, Resolver reply) {
    const std::string event = args.value("event", std::string("probe"));
    const std::size_t bytes = args.value("payloadBytes", std::size_t{0});
    vintral::spawn_task([event, bytes] {
      // The payload is built first and stamped last, so the time covers the emit and nothing before it.
      constexpr std::string_view kHead = "{\"at\":";
      constexpr std::size_t kStampWidth = 20;
      std::string payload = std::string(kHead) + std::string(kStampWidth, ' ') + ",\"data\":\"" + std::string(bytes, 'x') + "\"}";
      payload.replace(kHead.size(), kStampWidth, fmt::format("{:<{}.3f}", now_epoch_ms(), kStampWidth));
      vintral::emit_event_json(event, std::move(payload));
    });
    reply(CommandResult::success());
  };
  p.commands["now"] = [](const Json&, Resolver reply) { reply(CommandResult::success(now_epoch_ms())); };
  p.commands["report"] = [](const Json& args, Resolver reply) {
    print_line("report " + args.dump());
    reply(CommandResult::success());
  };
  return p;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  vintral::shell::Builder builder = vintral::shell::default_builder(argc, argv);
  for (auto plugin : {vintral::shell::window_state_plugin(), vintral::shell::opener_plugin(),
                      vintral::shell::updater_plugin(), vintral::shell::dialog_plugin(),
                      vintral::shell::process_plugin(), probe_plugin()})
    builder.plugins.push_back(std::move(plugin));
  builder.setup = vintral::setup_main_window;
  builder.command_handler = vintral::invoke_handler;
  vintral::register_lib_commands();
  vintral::ssh::register_ssh_commands();
  vintral::rdp::register_rdp_commands(vintral::rdp::rdp_module_beside_executable);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--probe-script=")) builder.extra_page_scripts.push_back(read_file(arg.substr(15)));
  }
  vintral::AppContext context = vintral::build_context_on_own_thread(vintral::build_app_context);
  for (const char* command : {"emit_from_worker", "emit_sequence", "emit_timed", "now", "report"})
    context.capability.allowed.insert(std::string("plugin:probe|") + command);
  auto outcome = vintral::shell::run_application(std::move(builder), std::move(context));
  if (const auto* error = std::get_if<std::string>(&outcome)) {
    std::fprintf(stderr, "running the application failed: %s\n", error->c_str());
    return 101;
  }
  std::fflush(nullptr);
  std::_Exit(std::get<int>(outcome));
}
