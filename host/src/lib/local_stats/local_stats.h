#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.h"

namespace vintral {

// The figures of the machine the host runs on, as get_local_stats answers them.
struct LocalStats {
  std::uint64_t cpu_count = 0;
  float cpu_usage = 0;  // percent; NaN when it cannot be worked out
  std::uint64_t mem_total = 0;
  std::uint64_t mem_used = 0;
  std::string hostname;
  std::string os_name;
  std::string os_version;
};

// The raw readings the figures are worked out from; each text is absent when it could not be read.
struct SystemReadings {
  std::optional<std::string> proc_stat_first;   // /proc/stat, first sample
  std::optional<std::string> proc_stat_second;  // /proc/stat, a short while later
  std::optional<std::string> meminfo;           // /proc/meminfo
  std::optional<std::string> os_release;        // /etc/os-release
  std::optional<std::string> kernel_release;    // e.g. "6.1.0-18-amd64"
  std::optional<std::string> hostname;
  std::uint64_t hardware_threads = 0;  // used when /proc/stat lists no processors
};

// Cumulative processor time over all processors, in clock ticks.
struct CpuTimes {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};

struct MemoryFigures {
  std::uint64_t total = 0;  // bytes
  std::uint64_t used = 0;   // bytes: total minus available, never below zero
};

// Parsers over file text; they never throw, and missing or malformed fields read as absent.
std::optional<CpuTimes> parse_cpu_times(std::string_view proc_stat);
std::uint64_t count_processors(std::string_view proc_stat);
float cpu_usage_between(const std::optional<CpuTimes>& first, const std::optional<CpuTimes>& second);
MemoryFigures parse_meminfo(std::string_view meminfo);
std::optional<std::string> os_release_value(std::string_view os_release, std::string_view key);

// Works the figures out of the readings; a text that cannot be had becomes "Unknown".
LocalStats compute_local_stats(const SystemReadings& readings);

// Reads this machine, sampling processor time twice about 100 ms apart.
SystemReadings read_system();

// The answer of get_local_stats: keys in the documented order, a non-finite usage as null.
Json local_stats_json(const LocalStats& stats);

void bind_local_stats_command();

}  // namespace vintral
