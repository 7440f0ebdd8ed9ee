/*
 * Turns the text of a statistics script into a ServerStats and that into JSON. parse_server_stats
 * cuts the text at its "===" markers, takes each piece that is a known section name and hands the
 * piece after it to apply_section, which fills the matching fields. Bad input is not reported: a
 * missing or short section mostly leaves its fields at their defaults, and an unreadable integer
 * becomes 0. The helpers pass views into the caller's text, which must stay alive until parsing
 * ends; the result holds its own strings.
 */
#include "ssh/server_stats.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace vintral::ssh {
namespace {

// A fixed ASCII set, so the result depends neither on the locale nor on the sign of char, as
// std::isspace would.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Gives one piece more than there are markers, empty ones included, so names and bodies stay next
// to each other. "===CPU===3.1" becomes "", "CPU" and "3.1".
std::vector<std::string_view> split_markers(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const auto at = text.find("===");
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + 3);
  }
  pieces.push_back(text);
  return pieces;
}

// A final newline adds no empty last line: "a\r\nb\n" gives "a" and "b". An empty body gives no
// lines at all.
std::vector<std::string_view> lines_of(std::string_view body) {
  std::vector<std::string_view> lines;
  while (!body.empty()) {
    const auto end = body.find('\n');
    std::string_view line = body.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  return lines;
}

// A run of blanks counts as one separator, so column padding does not matter and no token is
// empty.
std::vector<std::string_view> tokens_of(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// Decimal digits with an optional leading "+", fitting in 64 bits; anything else reads as 0.
std::uint64_t integer_token(std::string_view token) {
  // std::from_chars does not accept a leading "+".
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  std::uint64_t value = 0;
  if (token.empty()) return 0;
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The whole token must be used up: "12K" stops at the K and so reads as 0, not 12.
  if (error != std::errc() || end != token.data() + token.size()) return 0;
  return value;
}

// Only `a` is lowered, so `b` must be given in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// A number in decimal floating-point notation (digits with an optional point and exponent, or
// inf, infinity, nan), with an optional sign.
std::optional<float> float_token(std::string_view token) {
  std::string_view rest = token;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  if (equals_ignoring_case(rest, "nan")) return std::numeric_limits<float>::quiet_NaN();
  // Only digits, one point, and an exponent: no hex forms and no other words.
  std::size_t i = 0, digits = 0;
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i, ++digits;
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i, ++digits;
  }
  // At least one digit is needed on either side of the point: ".5" and "5." pass, "." does not.
  if (digits == 0) return std::nullopt;
  bool exponent_up = false;
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    ++i;
    exponent_up = true;
    // The direction of the exponent is kept for the range check below.
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) exponent_up = rest[i++] == '+';
    std::size_t exponent_digits = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != rest.size()) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // std::from_chars leaves the value untouched when it is out of range, so the exponent's sign
  // tells the two cases apart: "1e999" becomes infinity and "1e-999" becomes 0.
  if (error == std::errc::result_out_of_range) {
    value = exponent_up ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc() || end != rest.data() + rest.size()) {
    return std::nullopt;
  }
  const auto result = static_cast<float>(value);
  return negative ? -result : result;
}

std::optional<std::string_view> first_line(std::string_view body) {
  // Needed because lines_of gives an empty vector here, and front() on that is undefined.
  if (body.empty()) return std::nullopt;
  return lines_of(body).front();
}

void apply_section(std::string_view name, std::string_view body, ServerStats& stats) {
  const auto line = first_line(body);
  if (name == "CPU") {
    if (!line) return;
    // Takes the first token that is wholly a number: "cpu: 3.1 us" gives 3.1. A token such as
    // "3.1%" is passed over.
    for (auto token : tokens_of(*line)) {
      if (auto value = float_token(token)) {
        stats.cpu_percent = *value;
        return;
      }
    }
  } else if (name == "MEM") {
    // The row is found by its label, not its position, so header lines are skipped. "Mem: 8000
    // 3000" sets the total to 8000 and the used amount to 3000; if several rows match, the last
    // one wins.
    for (auto each : lines_of(body)) {
      if (each.substr(0, 4) != "Mem:") continue;
      const auto tokens = tokens_of(each);
      if (tokens.size() < 3) continue;
      stats.mem_total = integer_token(tokens[1]);
      stats.mem_used = integer_token(tokens[2]);
    }
  } else if (name == "DISK") {
    if (!line) return;
    const auto tokens = tokens_of(*line);
    // The first column is skipped: "/dev/sda1 100 40 60" gives a total of 100 and 40 used. A line
    // with fewer than four columns changes nothing.
    if (tokens.size() < 4) return;
    stats.disk_total = integer_token(tokens[1]);
    stats.disk_used = integer_token(tokens[2]);
  } else if (name == "LOAD") {
    if (!line) return;
    const auto tokens = tokens_of(*line);
    if (tokens.size() < 3) return;
    // With three tokens or more, an unreadable one becomes 0 and the others keep their places;
    // with fewer, all three averages stay as they were.
    for (std::size_t i = 0; i < 3; ++i) stats.load_avg[i] = float_token(tokens[i]).value_or(0.0f);
  } else if (name == "UPTIME") {
    stats.uptime = line ? std::string(*line) : std::string();
  } else if (name == "OS") {
    if (!line) return;
    const auto equals = line->find('=');
    if (equals == std::string_view::npos) return;
    std::string_view value = line->substr(equals + 1);
    // Keeps what lies between the first "=" and the next one, if there is one. NAME="A B" ends up
    // as A B once the quotes are stripped.
    value = value.substr(0, value.find('='));
    while (!value.empty() && value.front() == '"') value.remove_prefix(1);
    while (!value.empty() && value.back() == '"') value.remove_suffix(1);
    stats.os = std::string(value);
  }
}

bool is_section_name(std::string_view name) {
  return name == "CPU" || name == "MEM" || name == "DISK" || name == "LOAD" || name == "UPTIME" || name == "OS";
}

// A float as JSON: the shortest decimal that reads back as the same float (3.1, not
// 3.0999999046325684), and null when it is not finite.
Json float_json(float value) {
  if (!std::isfinite(value)) return nullptr;
  double shortest = 0;
  const std::string text = fmt::format("{}", value);
  std::from_chars(text.data(), text.data() + text.size(), shortest);
  return shortest;
}

}  // namespace

ServerStats parse_server_stats(std::string_view text) {
  ServerStats stats;
  const auto pieces = split_markers(text);
  // Looks at each piece instead of stepping in pairs, so text before the first marker or an
  // unknown section does not shift the pairing. A repeated section is applied again over the
  // earlier one.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view name = trim(pieces[i]);
    if (!is_section_name(name)) continue;
    // A name in the last piece has nothing after it and gets an empty body.
    const std::string_view body = i + 1 < pieces.size() ? trim(pieces[i + 1]) : std::string_view();
    apply_section(name, body, stats);
  }
  return stats;
}

// A load value that is not finite becomes null in its own place, so the array keeps its length and
// order.
Json server_stats_json(const ServerStats& stats) {
  Json load = Json::array();
  for (float value : stats.load_avg) load.push_back(float_json(value));
  return Json{{"cpu_percent", float_json(stats.cpu_percent)}, {"mem_used", stats.mem_used},
              {"mem_total", stats.mem_total},                 {"disk_used", stats.disk_used},
              {"disk_total", stats.disk_total},               {"load_avg", std::move(load)},
              {"uptime", stats.uptime},                       {"os", stats.os}};
}

}  // namespace vintral::ssh
