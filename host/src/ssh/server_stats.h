#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/json.h"

namespace vintral::ssh {

// One shell line run on the server; its output is six sections, each a marker line ===NAME===
// followed by one tool's output.
inline constexpr std::string_view kStatsScript =
    "echo \"===CPU===\" && top -bn1 2>/dev/null | grep \"Cpu\" | head -1 && echo \"===MEM===\" && free -b "
    "2>/dev/null && echo \"===DISK===\" && df -B1 / 2>/dev/null | tail -1 && echo \"===LOAD===\" && cat "
    "/proc/loadavg 2>/dev/null && echo \"===UPTIME===\" && uptime -p 2>/dev/null && echo \"===OS===\" && cat "
    "/etc/os-release 2>/dev/null | grep PRETTY_NAME | head -1";

struct ServerStats {
  float cpu_percent = 0;
  std::uint64_t mem_used = 0;
  std::uint64_t mem_total = 0;
  std::uint64_t disk_used = 0;
  std::uint64_t disk_total = 0;
  std::array<float, 3> load_avg{0, 0, 0};
  std::string uptime;
  std::string os = "Linux";
};

ServerStats parse_server_stats(std::string_view text);

// The result object, keys in the documented order; a float that is not finite is null.
Json server_stats_json(const ServerStats& stats);

}  // namespace vintral::ssh
