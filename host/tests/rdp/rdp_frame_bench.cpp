// Connects to an RDP server the way the page does and reports, for a fixed time, how many
// desktop pixels arrived as frame events per second and how much CPU this process used.
// Usage: rdp_frame_bench <host> <port> <user> <password> <seconds>  (password also via RDP_BENCH_PASSWORD)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <thread>

#include "lib/dispatcher.h"
#include "lib/events.h"
#include "rdp/register_rdp_commands.h"
#include "test_support.h"

namespace {

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s host port user seconds\n", argv[0]);
    return 2;
  }
  using vintral::Json;
  const char* password = std::getenv("RDP_BENCH_PASSWORD");
  std::atomic<long long> pixels{0};
  std::atomic<long long> frames{0};
  std::atomic<bool> counting{false};
  vintral::set_event_sink([&](std::string name, std::string payload) {
    if (!counting.load() || name.rfind("rdp-frame-", 0) != 0) return;
    // Only the head is read: parsing the pixels is the page's work, not the host's.
    const std::size_t cut = payload.find(",\"pixels\"");
    const Json frame = Json::parse(payload.substr(0, cut) + "}");
    pixels += frame["width"].get<long long>() * frame["height"].get<long long>();
    ++frames;
  });
  vintral::rdp::register_rdp_commands();
  const Json args{{"id", "bench"},  {"host", argv[1]},      {"port", std::atoi(argv[2])},   {"username", argv[3]},
                  {"password", password ? password : ""}, {"domain", nullptr}, {"width", 1920}, {"height", 1080},
                  {"colorDepth", 32}, {"lossy", false},     {"visualEffects", false},     {"audio", false}};
  const auto answer = vintral::rdp::testing::call("rdp_connect", args);
  if (!answer.ok) {
    std::fprintf(stderr, "connect failed: %s\n", answer.value.dump().c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double seconds = std::atof(argv[4]);
  const double cpu_start = cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  counting = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  counting = false;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = cpu_seconds() - cpu_start;
  std::printf("vintral: %.1f Mpx/s in %.1f frames/s, CPU %.1f%% of one core\n", static_cast<double>(pixels.load()) / 1e6 / wall,
              static_cast<double>(frames.load()) / wall, 100.0 * cpu / wall);
  vintral::rdp::testing::call("rdp_disconnect", {{"id", "bench"}});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return 0;
}
