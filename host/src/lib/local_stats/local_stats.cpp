/*
 * Gathers raw system readings and turns them into the answer of get_local_stats. read_system does
 * the file and system calls, compute_local_stats works only on the readings it is given, and
 * local_stats_json shapes the result. Because the middle step touches no system state, it can be
 * run on fixed texts. A reading that fails is left absent and degrades its own figures without
 * stopping the others.
 */
#include "lib/local_stats/local_stats.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "lib/dispatcher.h"

namespace vintral {
namespace {

constexpr std::string_view kUnknown = "Unknown";

std::string trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

std::string or_unknown(const std::optional<std::string>& text) {
  if (!text) return std::string(kUnknown);
  std::string t = trimmed(*text);
  // Text that is blank after trimming counts as missing too.
  return t.empty() ? std::string(kUnknown) : t;
}

// "12" for "12", "22" for "22.04"; nullopt when there is no leading number.
std::optional<std::string> major_version(const std::optional<std::string>& version_id) {
  if (!version_id) return std::nullopt;
  const std::string id = trimmed(*version_id);
  const auto digits = id.find_first_not_of("0123456789");
  // An all-digit id makes the search return npos, and so does an empty one, hence the separate
  // empty check.
  if (digits == 0 || id.empty()) return std::nullopt;
  return id.substr(0, digits);
}

std::optional<std::string> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file yields an empty string, not nullopt; only a failed open or a read error counts
  // as absent.
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

// The float as its shortest decimal form, so the answer reads 12.5 rather than 12.5000002.
double shortest_double(float value) {
  // Widening 12.3f directly gives about 12.3000002; printing the float as "12.3" and parsing that
  // as a double gives 12.3.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double result = value;
  std::from_chars(buffer, written.ptr, result);
  return result;
}

}  // namespace

LocalStats compute_local_stats(const SystemReadings& r) {
  LocalStats stats;
  // The later sample is preferred, and the first serves when the second could not be read.
  const std::string_view stat_text = r.proc_stat_second ? *r.proc_stat_second
                                     : r.proc_stat_first ? *r.proc_stat_first
                                                         : std::string_view{};
  stats.cpu_count = count_processors(stat_text);
  if (stats.cpu_count == 0) stats.cpu_count = r.hardware_threads;

  const auto first = r.proc_stat_first ? parse_cpu_times(*r.proc_stat_first) : std::nullopt;
  const auto second = r.proc_stat_second ? parse_cpu_times(*r.proc_stat_second) : std::nullopt;
  // Usage needs both samples; with either one absent or unparsable it becomes NaN.
  stats.cpu_usage = cpu_usage_between(first, second);

  const MemoryFigures memory = r.meminfo ? parse_meminfo(*r.meminfo) : MemoryFigures{};
  stats.mem_total = memory.total;
  stats.mem_used = memory.used;

  stats.hostname = or_unknown(r.hostname);
  std::optional<std::string> name;
  std::optional<std::string> version_id;
  // With no release file at all `name` stays empty and ends as "Unknown", not "Linux".
  if (r.os_release) {
    // A release file without NAME means plain "Linux".
    name = os_release_value(*r.os_release, "NAME").value_or("Linux");
    version_id = os_release_value(*r.os_release, "VERSION_ID");
  }
  stats.os_name = or_unknown(name);
  const auto major = major_version(version_id);
  const std::string kernel = r.kernel_release ? trimmed(*r.kernel_release) : std::string();
  // Both parts are required, as in "12 (6.1.0-18-amd64)"; a release file without a numeric
  // VERSION_ID gives "Unknown" even when the kernel is known.
  stats.os_version = major && !kernel.empty() ? *major + " (" + kernel + ")" : std::string(kUnknown);
  return stats;
}

SystemReadings read_system() {
  SystemReadings r;
  r.proc_stat_first = read_file("/proc/stat");
  // Two back-to-back samples cover next to no time; a short pause gives a usable load figure.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  r.proc_stat_second = read_file("/proc/stat");
  r.meminfo = read_file("/proc/meminfo");
  r.os_release = read_file("/etc/os-release");
  if (!r.os_release) r.os_release = read_file("/usr/lib/os-release");
  utsname names{};
  if (uname(&names) == 0) r.kernel_release = std::string(names.release);
  char host[256] = {};
  // The size passed leaves the last zero byte untouched, so a truncated name is still terminated.
  if (gethostname(host, sizeof host - 1) == 0) r.hostname = std::string(host);
  // The library may return 0 here when it cannot tell the number.
  r.hardware_threads = std::thread::hardware_concurrency();
  return r;
}

Json local_stats_json(const LocalStats& s) {
  Json out = Json::object();
  out["cpu_count"] = s.cpu_count;
  // JSON has no NaN, so an unknown usage is sent as null.
  out["cpu_usage"] = std::isfinite(s.cpu_usage) ? Json(shortest_double(s.cpu_usage)) : Json(nullptr);
  out["mem_total"] = s.mem_total;
  out["mem_used"] = s.mem_used;
  out["hostname"] = s.hostname;
  out["os_name"] = s.os_name;
  out["os_version"] = s.os_version;
  return out;
}

void bind_local_stats_command() {
  // Readings are taken afresh for each call, which therefore lasts at least the sampling pause.
  bind_sync_command("get_local_stats", [](CommandArgs&) {
    return CommandResult::success(local_stats_json(compute_local_stats(read_system())));
  });
}

}  // namespace vintral
