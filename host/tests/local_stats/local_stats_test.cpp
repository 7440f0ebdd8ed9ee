/*
 * Checks how raw system texts become the figures of the local stats command. Most tests build a
 * SystemReadings by hand and pass it through compute_local_stats and local_stats_json, or call a
 * single parser, so their results don't depend on the machine. The last test binds the real
 * command and calls it through the dispatcher, where only ranges and key order can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <string>
#include <vector>

#include "lib/dispatcher.h"
#include "lib/local_stats/local_stats.h"

namespace vintral {
namespace {

// /proc/stat of a two-processor machine; times in ticks.
std::string proc_stat(std::uint64_t user, std::uint64_t system, std::uint64_t idle, std::uint64_t iowait) {
  // The arguments land in the user, system, idle and iowait columns of the total line, with 0 for
  // nice. The cpu0 and cpu1 lines stay fixed: they matter only for counting processors.
  return "cpu  " + std::to_string(user) + " 0 " + std::to_string(system) + " " + std::to_string(idle) + " " +
         std::to_string(iowait) + " 0 0 0 0 0\n"
         "cpu0 1 0 1 1 0 0 0 0 0 0\n"
         "cpu1 1 0 1 1 0 0 0 0 0 0\n"
         "intr 12345 0 0\n"
         "ctxt 999\n";
}

constexpr const char* kMeminfo =
    "MemTotal:       16000000 kB\n"
    "MemFree:         1000000 kB\n"
    "MemAvailable:    6000000 kB\n"
    "Buffers:          500000 kB\n"
    "Cached:          3000000 kB\n";

constexpr const char* kDebianRelease =
    "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
    "NAME=\"Debian GNU/Linux\"\n"
    "VERSION_ID=\"12\"\n"
    "ID=debian\n";

SystemReadings full_readings() {
  SystemReadings r;
  r.proc_stat_first = proc_stat(100, 50, 800, 50);
  r.proc_stat_second = proc_stat(130, 60, 850, 60);  // 40 busy of 100 ticks
  r.meminfo = kMeminfo;
  r.os_release = kDebianRelease;
  r.kernel_release = "6.1.0-18-amd64\n";
  r.hostname = "build-box";
  // Differs from the two cpuN lines above, so a cpu_count of 2 proves that those lines take
  // precedence over this number.
  r.hardware_threads = 8;
  return r;
}

TEST(LocalStatsTest, FiguresFromFullReadings) {
  const LocalStats s = compute_local_stats(full_readings());
  EXPECT_EQ(s.cpu_count, 2u);
  // Between the samples user grows by 30, system by 10, idle by 50 and iowait by 10: 40 busy ticks
  // out of 100.
  EXPECT_FLOAT_EQ(s.cpu_usage, 40.0f);
  EXPECT_EQ(s.mem_total, 16000000ull * 1024);
  EXPECT_EQ(s.mem_used, 10000000ull * 1024);
  EXPECT_EQ(s.hostname, "build-box");
  EXPECT_EQ(s.os_name, "Debian GNU/Linux");
  // The kernel release was given with a trailing newline, which must not end up inside the
  // parentheses.
  EXPECT_EQ(s.os_version, "12 (6.1.0-18-amd64)");
}

TEST(LocalStatsTest, MemoryParsing) {
  struct Case {
    const char* name;
    std::string meminfo;
    std::uint64_t total_kib;
    std::uint64_t used_kib;
  };
  // Without MemAvailable the available part is 1000000 + 500000 + 3000000 = 4500000, which leaves
  // 11500000 used. In the malformed case the unreadable first MemTotal doesn't block the later
  // one, and the last line counts without a newline: 4096 - 1024 = 3072.
  const std::vector<Case> cases = {
      {"total minus available", kMeminfo, 16000000, 10000000},
      {"no MemAvailable: free plus buffers and cache count as available",
       "MemTotal: 16000000 kB\nMemFree: 1000000 kB\nBuffers: 500000 kB\nCached: 3000000 kB\n", 16000000, 11500000},
      {"available above total never goes below zero", "MemTotal: 1000 kB\nMemAvailable: 2000 kB\n", 1000, 0},
      {"no MemTotal", "MemAvailable: 2000 kB\n", 0, 0},
      {"empty file", "", 0, 0},
      {"malformed lines are skipped", "MemTotal: lots\nnonsense\nMemTotal: 4096 kB\nMemAvailable: 1024 kB", 4096,
       3072},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MemoryFigures m = parse_meminfo(c.meminfo);
    EXPECT_EQ(m.total, c.total_kib * 1024);
    EXPECT_EQ(m.used, c.used_kib * 1024);
    // The figures are unsigned, so a subtraction that went below zero would wrap to a huge value
    // and be caught here.
    EXPECT_LE(m.used, m.total);
  }
}

TEST(LocalStatsTest, ProcessorUsageBetweenSamples) {
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    float expected;  // NaN when no figure can be had
  };
  const float nan = std::nanf("");
  // The four-field case has no iowait column: busy grows by 10 + 10 and idle by 80, so 20 of 100
  // ticks. Equal samples would mean dividing by zero, and a falling counter gives no meaningful
  // difference, so both yield NaN.
  const std::vector<Case> cases = {
      {"busy share of elapsed ticks", proc_stat(100, 50, 800, 50), proc_stat(130, 60, 850, 60), 40.0f},
      {"iowait counts as idle", proc_stat(0, 0, 0, 0), proc_stat(0, 0, 50, 50), 0.0f},
      {"fully busy", proc_stat(0, 0, 10, 0), proc_stat(100, 0, 10, 0), 100.0f},
      {"no change between samples", proc_stat(100, 50, 800, 50), proc_stat(100, 50, 800, 50), nan},
      {"counters going backwards", proc_stat(100, 50, 800, 50), proc_stat(90, 50, 800, 50), nan},
      {"no cpu line", "intr 1\n", "intr 2\n", nan},
      {"old kernel with four fields", "cpu 10 0 10 80\n", "cpu 20 0 20 160\n", 20.0f},
      {"too few fields", "cpu 10 0\n", "cpu 20 0\n", nan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const float usage = cpu_usage_between(parse_cpu_times(c.first), parse_cpu_times(c.second));
    // NaN is unequal even to itself, so EXPECT_FLOAT_EQ could not confirm it.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(usage)) << usage;
    } else {
      EXPECT_FLOAT_EQ(usage, c.expected);
    }
  }
}

TEST(LocalStatsTest, OperatingSystemNameAndVersion) {
  struct Case {
    const char* name;
    std::optional<std::string> os_release;
    std::optional<std::string> kernel;
    std::string os_name;
    std::string os_version;
  };
  // The version joins the part of VERSION_ID before the first dot with the kernel release, and is
  // Unknown as soon as either is absent. A release file without NAME gives Linux, whereas no file
  // at all gives Unknown.
  const std::vector<Case> cases = {
      {"quoted values", kDebianRelease, "6.1.0", "Debian GNU/Linux", "12 (6.1.0)"},
      {"dotted version keeps its major number", "NAME=Ubuntu\nVERSION_ID=\"22.04\"\n", "5.15.0-91-generic", "Ubuntu",
       "22 (5.15.0-91-generic)"},
      {"single quotes, escapes, comments and the last assignment",
       "# comment\nNAME='Old'\nNAME=\"Say \\\"Hi\\\" OS\"\nVERSION_ID=3\n", "6.6", "Say \"Hi\" OS", "3 (6.6)"},
      {"no VERSION_ID", "NAME=\"Arch Linux\"\nID=arch\n", "6.7.1-arch1", "Arch Linux", "Unknown"},
      {"no NAME means Linux", "ID=minimal\nVERSION_ID=1\n", "6.1", "Linux", "1 (6.1)"},
      {"no release file", std::nullopt, "6.1", "Unknown", "Unknown"},
      {"no kernel release", kDebianRelease, std::nullopt, "Debian GNU/Linux", "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SystemReadings r = full_readings();
    r.os_release = c.os_release;
    r.kernel_release = c.kernel;
    const LocalStats s = compute_local_stats(r);
    EXPECT_EQ(s.os_name, c.os_name);
    EXPECT_EQ(s.os_version, c.os_version);
  }
}

TEST(LocalStatsTest, UnreadableFiguresStillFillEveryKey) {
  SystemReadings r;  // nothing could be read
  // With no /proc/stat text to count processors in, this number becomes cpu_count; the usage that
  // can't be computed turns into null in the JSON.
  r.hardware_threads = 4;
  const Json j = local_stats_json(compute_local_stats(r));
  EXPECT_EQ(j.dump(),
            R"({"cpu_count":4,"cpu_usage":null,"mem_total":0,"mem_used":0,)"
            R"("hostname":"Unknown","os_name":"Unknown","os_version":"Unknown"})");

  r = full_readings();
  r.hostname = std::nullopt;
  EXPECT_EQ(compute_local_stats(r).hostname, "Unknown");
  // A name of blanks only is treated like a missing one.
  r.hostname = "  ";
  EXPECT_EQ(compute_local_stats(r).hostname, "Unknown");
}

TEST(LocalStatsTest, JsonKeepsKeyOrderAndTheShortFormOfTheUsage) {
  SystemReadings r = full_readings();
  r.proc_stat_second = proc_stat(131, 60, 850, 60);  // 41 of 101 ticks
  const Json j = local_stats_json(compute_local_stats(r));
  // 41 / 101 is 40.594059...; as a float its shortest form is 40.59406, while widening it to
  // double first would print more digits. The second literal needs the delimiter j because its
  // text contains a parenthesis followed by a quote, which would end a plain raw string.
  EXPECT_EQ(j.dump(),
            R"({"cpu_count":2,"cpu_usage":40.59406,"mem_total":16384000000,"mem_used":10240000000,)"
            R"j("hostname":"build-box","os_name":"Debian GNU/Linux","os_version":"12 (6.1.0-18-amd64)"})j");
}

TEST(LocalStatsTest, RealCallThroughTheBridge) {
  bind_local_stats_command();
  std::vector<Json> answers;
  for (int i = 0; i < 2; ++i) {
    std::promise<CommandResult> promise;
    // The answer comes through a callback, so get() below waits for it whichever thread delivers
    // it. A promise can be fulfilled once, hence a new one for each round.
    auto future = promise.get_future();
    ASSERT_TRUE(invoke_handler("get_local_stats", RequestBody{false, Json::object()},
                               [&promise](CommandResult r) { promise.set_value(std::move(r)); }));
    CommandResult result = future.get();
    ASSERT_TRUE(result.ok) << result.value;
    answers.push_back(result.value);
  }
  unbind_all_commands();

  for (const Json& j : answers) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"cpu_count", "cpu_usage", "mem_total", "mem_used", "hostname",
                                              "os_name", "os_version"}));
    EXPECT_GE(j["cpu_count"].get<std::uint64_t>(), 1u);
    // Two real samples may lie too close together for a figure, so null is as valid as a
    // percentage.
    EXPECT_TRUE(j["cpu_usage"].is_null() || (j["cpu_usage"] >= 0.0 && j["cpu_usage"] <= 100.0)) << j["cpu_usage"];
    EXPECT_GT(j["mem_total"].get<std::uint64_t>(), 0u);
    EXPECT_LE(j["mem_used"].get<std::uint64_t>(), j["mem_total"].get<std::uint64_t>());
    EXPECT_FALSE(j["hostname"].get<std::string>().empty());
    EXPECT_NE(j["os_name"].get<std::string>(), "Unknown");
  }
}

}  // namespace
}  // namespace vintral
