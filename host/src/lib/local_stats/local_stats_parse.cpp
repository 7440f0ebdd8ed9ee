/*
 * Parses the text of /proc/stat, /proc/meminfo and os-release files, and derives processor load
 * from two samples. The parsers share a line walker that hands out views into the caller's text,
 * and the numeric ones read their fields through take_number. Sums and unit conversions saturate
 * at the 64-bit maximum, so absurd input cannot wrap round to a small figure. Nothing is kept
 * between calls; the caller holds the two samples that cpu_usage_between compares.
 */
#include <charconv>
#include <cmath>
#include <limits>

#include "lib/local_stats/local_stats.h"

namespace vintral {
namespace {

// Splits text into lines without copying; the last line may lack its newline.
template <typename Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  // Empty text gives no visit, and a final newline adds no empty line: "a\nb\n" visits "a" and
  // "b".
  while (!text.empty()) {
    const auto end = text.find('\n');
    visit(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Reads one unsigned number after optional blanks and advances past it.
std::optional<std::uint64_t> take_number(std::string_view& s) {
  s = skip_blanks(s);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // A sign, a letter or a value beyond 64 bits all end here; `s` has then lost only its leading
  // blanks.
  if (ec != std::errc() || end == s.data()) return std::nullopt;
  s.remove_prefix(static_cast<std::size_t>(end - s.data()));
  return value;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Comparing against the room left above `a` avoids the overflow that testing a + b would cause.
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

std::optional<CpuTimes> parse_cpu_times(std::string_view proc_stat) {
  std::optional<CpuTimes> times;
  for_each_line(proc_stat, [&times](std::string_view line) {
    // The blank after "cpu" selects the line summed over all processors and passes over "cpu0" and
    // the like.
    if (times || !line.starts_with("cpu ")) return;
    line.remove_prefix(4);
    // user nice system idle iowait irq softirq steal; guest time is already inside user and nice.
    std::uint64_t fields[8] = {};
    int read = 0;
    for (; read < 8; ++read) {
      auto n = take_number(line);
      if (!n) break;
      fields[read] = *n;
    }
    // Without the fourth field there is no idle time to subtract. Later fields may be absent and
    // stay zero.
    if (read < 4) return;
    CpuTimes t;
    for (int i = 0; i < read; ++i) t.total = saturating_add(t.total, fields[i]);
    const std::uint64_t idle = saturating_add(fields[3], fields[4]);
    // Idle and iowait are part of the total, so this cannot go below zero. "cpu 10 0 10 70 10"
    // gives total 100, idle 80, busy 20.
    t.busy = t.total - idle;
    times = t;
  });
  return times;
}

std::uint64_t count_processors(std::string_view proc_stat) {
  std::uint64_t count = 0;
  for_each_line(proc_stat, [&count](std::string_view line) {
    // A digit must follow, which leaves out the summary line.
    if (line.size() > 3 && line.starts_with("cpu") && line[3] >= '0' && line[3] <= '9') ++count;
  });
  return count;
}

float cpu_usage_between(const std::optional<CpuTimes>& first, const std::optional<CpuTimes>& second) {
  constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
  // Counters that go backwards (a processor taken offline) give no meaningful figure.
  if (!first || !second || second->total < first->total || second->busy < first->busy) return kUnknown;
  const std::uint64_t total = second->total - first->total;
  const std::uint64_t busy = second->busy - first->busy;
  if (total == 0) return kUnknown;  // nothing elapsed between the samples
  // Going from busy 20 of 100 to busy 70 of 300 gives 50 / 200, or 25 percent.
  const double percent = 100.0 * static_cast<double>(busy) / static_cast<double>(total);
  // If the idle counters drop between samples, busy can grow by more than the total, so the ratio
  // is capped.
  return static_cast<float>(std::fmin(percent, 100.0));
}

MemoryFigures parse_meminfo(std::string_view meminfo) {
  std::optional<std::uint64_t> total, available, free, buffers, cached;
  for_each_line(meminfo, [&](std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view key = line.substr(0, colon);
    std::string_view rest = line.substr(colon + 1);
    auto kib = take_number(rest);
    if (!kib) return;
    // The file counts in units of 1024 bytes: 16384 becomes 16777216. The unit text after the
    // number is not read.
    const std::uint64_t bytes = *kib > std::numeric_limits<std::uint64_t>::max() / 1024
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : *kib * 1024;
    if (key == "MemTotal") total = bytes;
    else if (key == "MemAvailable") available = bytes;
    else if (key == "MemFree") free = bytes;
    else if (key == "Buffers") buffers = bytes;
    else if (key == "Cached") cached = bytes;
  });
  MemoryFigures figures;
  figures.total = total.value_or(0);
  // Kernels before 3.14 have no MemAvailable; free memory plus the page cache is the usual estimate.
  const std::uint64_t avail = available ? *available
                                        : saturating_add(saturating_add(free.value_or(0), buffers.value_or(0)),
                                                         cached.value_or(0));
  // Without MemAvailable, total 1000, free 200, buffers 50 and cached 150 give 400 available and
  // 600 used. A missing total gives 0.
  figures.used = figures.total > avail ? figures.total - avail : 0;
  return figures;
}

std::optional<std::string> os_release_value(std::string_view os_release, std::string_view key) {
  std::optional<std::string> found;
  for_each_line(os_release, [&](std::string_view line) {
    line = skip_blanks(line);
    if (line.empty() || line.front() == '#') return;
    const auto eq = line.find('=');
    // The whole key must match, so asking for "VERSION" does not pick up "VERSION_ID".
    if (eq == std::string_view::npos || line.substr(0, eq) != key) return;
    std::string_view raw = line.substr(eq + 1);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r')) raw.remove_suffix(1);
    std::string value;
    if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'')) {
      // Shell-style quoting: inside double quotes a backslash escapes the next character.
      const char quote = raw.front();
      // Text after the closing quote is ignored; if that quote is missing, the value runs to the
      // end of the line.
      for (std::size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
        // Stepping over the backslash here keeps an escaped quote from reaching the loop's end
        // test: "a\"b" yields a"b.
        if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value.push_back(raw[i]);
      }
    } else {
      // An assignment with nothing after the equals sign yields an empty string, which differs
      // from an absent key.
      value = std::string(raw);
    }
    found = std::move(value);  // the last assignment wins, as when the file is sourced
  });
  return found;
}

}  // namespace vintral
