// Drives the host's SSH commands against a server for the benchmark scripts and prints one
// figure. Usage:
//   ssh_bench <sshd.env> shell-throughput <remote file>   -> MB/s of shell output through the reader
//   ssh_bench <sshd.env> exec-latency <count>              -> mean ms per ssh_execute("true")
//   ssh_bench <sshd.env> sftp-download <remote> <local>    -> MB/s of sftp_download
//   ssh_bench <sshd.env> sftp-upload <local> <remote>      -> MB/s of sftp_upload
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <string>

#include "lib/dispatcher.h"
#include "lib/events.h"
#include "ssh/register_ssh_commands.h"
#include "ssh/shell.h"
#include "ssh/shell.h"

using namespace vintral;
using Clock = std::chrono::steady_clock;

namespace {

// Splits at the first '=', so "A=b=c" gives key "A" and value "b=c". Nothing is trimmed or
// unquoted, lines without '=' are skipped, and a later duplicate wins. A file that cannot be
// opened yields an empty map.
std::map<std::string, std::string> read_env(const char* path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// Turns the callback style of invoke_handler into a blocking call. The callback holds a reference
// to the promise on this stack frame, which stays alive because get() does not return before the
// result is set. The callback may run once; a second set_value would throw.
CommandResult call(std::string_view name, Json args) {
  std::promise<CommandResult> promise;
  auto future = promise.get_future();
  if (!invoke_handler(name, RequestBody{false, std::move(args)},
                      [&promise](CommandResult r) { promise.set_value(std::move(r)); })) {
    return CommandResult::failure("unbound");
  }
  return future.get();
}

// Errors go to stderr, so stdout carries nothing but the figure the scripts read.
void must(const CommandResult& result, const char* step) {
  if (!result.ok) {
    std::fprintf(stderr, "%s: %s\n", step, result.value.dump().c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: ssh_bench <sshd.env> shell-throughput <file> | exec-latency <count> | "
                         "sftp-download <remote> <local> | sftp-upload <local> <remote>\n");
    return 2;
  }
  // Not const, because operator[] below inserts an empty string for a missing key. SSH_PORT must
  // therefore be present and numeric: std::stoi throws on an empty string.
  auto env = read_env(argv[1]);
  const std::string mode = argv[2];
  // The handlers have to be bound before the first call(). The variable set next keeps a value
  // already in the environment, since setenv's last argument is 0.
  ssh::register_ssh_commands();
  ::setenv("VINTRAL_KNOWN_HOSTS", env["SSH_KNOWN_HOSTS"].c_str(), 0);

  const std::string id = "bench";
  must(call("ssh_connect", Json{{"id", id},
                                {"host", env["SSH_HOST"]},
                                {"port", std::stoi(env["SSH_PORT"])},
                                {"username", env["SSH_USER"]},
                                {"authMethod", "password"},
                                {"password", env["SSH_PASSWORD"]}}),
       "connect");

  if (mode == "shell-throughput") {
    // Main blocks in wait() further down while the sink counts, so the two run on different
    // threads and share these through atomics and a promise.
    std::atomic<std::size_t> bytes{0};
    std::promise<void> finished;
    std::atomic<bool> done{false};
    // The command sent below spells this as $((6*7)), which the remote shell evaluates to 42. An
    // echo of the typed line therefore cannot be taken for the end of the output.
    const std::string marker = "END-OF-BENCH-42";
    // Installed before the shell opens, so its first output is already acknowledged.
    set_event_sink([&](std::string name, std::string payload) {
      if (name != "ssh-data-" + id) return;
      bytes += payload.size();
      // Drawn at once, as far as the host's flow control is concerned (the file is ASCII).
      ssh::ssh_shell_ack(id, static_cast<std::uint32_t>(payload.size()));
      // The flag keeps set_value to a single call; a second one would throw.
      if (!done && payload.find(marker) != std::string::npos) {
        done = true;
        finished.set_value();
      }
    });
    must(call("ssh_shell_open", Json{{"id", id}}), "shell");
    must(call("ssh_shell_write", Json{{"id", id}, {"data", "stty -echo\n"}}), "write");
    // Gives the prompt and the reply to stty time to arrive, so that the reset below drops them
    // from the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    bytes = 0;
    const auto start = Clock::now();
    must(call("ssh_shell_write", Json{{"id", id}, {"data", std::string("cat ") + argv[3] + "; echo END-OF-BENCH-$((6*7))\n"}}),
         "write");
    // 50,000,000 bytes in 2 s print as 25.0: a megabyte is 1e6 bytes here.
    finished.get_future().wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.1f\n", static_cast<double>(bytes.load()) / seconds / 1e6);
  } else if (mode == "exec-latency") {
    const int count = std::stoi(argv[3]);
    // Run once outside the timing, so that one-time costs of the first command do not enter the
    // mean.
    must(call("ssh_execute", Json{{"id", id}, {"command", "true"}}), "warm-up");
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) must(call("ssh_execute", Json{{"id", id}, {"command", "true"}}), "execute");
    // The count must be at least 1, as it is the divisor: 200 runs in 500 ms print as 2.50.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count;
    std::printf("%.2f\n", ms);
  } else if ((mode == "sftp-download" || mode == "sftp-upload") && argc == 5) {
    const bool download = mode == "sftp-download";
    set_event_sink([](std::string, std::string) {});  // progress events are delivered, as in the application
    const auto start = Clock::now();
    if (download) {
      must(call("sftp_download", Json{{"id", id}, {"remotePath", argv[3]}, {"localPath", argv[4]}}), "download");
    } else {
      must(call("sftp_upload", Json{{"id", id}, {"localPath", argv[3]}, {"remotePath", argv[4]}}), "upload");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Either way the local file gives the size: opened at its end, its position is its length.
    // This comes after the transfer because a download has to be complete first.
    std::ifstream sized(download ? argv[4] : argv[3], std::ios::binary | std::ios::ate);
    std::printf("%.1f\n", static_cast<double>(sized.tellg()) / seconds / 1e6);
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  call("ssh_disconnect", Json{{"id", id}});
  set_event_sink(nullptr);
  // Only a shell has a reader that must see the end before the process goes.
  if (mode == "shell-throughput") std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return 0;
}
