/*
 * Parses semantic version text into numbers and pre-release identifiers, orders two such versions
 * and writes one back as text. Parsing peels off a leading v, then build data, then the
 * pre-release, until only the three numbers remain. Comparison relies on what parsing refuses,
 * notably leading zeros, so a ReleaseVersion filled in another way must keep the same rules. Build
 * data is checked and then dropped, so neither comparison nor formatting sees it.
 */
#include "updater/release_version.h"

#include <charconv>

namespace vintral::updater {
namespace {

bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A numeric part: digits only, no leading zero (except "0" itself), fits in 64 bits.
std::optional<unsigned long long> parse_number(std::string_view text) {
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  unsigned long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Empty parts are kept: "1..3" gives "1", "" and "3", which lets the callers' checks on each part
// refuse it. The parts are views into `text`.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_number = is_digits(a);
  const bool b_number = is_digits(b);
  if (a_number && b_number) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
    // At equal length, digit strings sort as text just as they do as numbers; "9" against "10" was
    // already settled by length.
    return a.compare(b) <=> 0;
  }
  if (a_number != b_number) return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  // Build data must go before the search for '-', since it may contain one: "1.2.3+a-b" has no
  // pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto part : split(text.substr(plus + 1), '.'))
      if (!is_identifier(part)) return std::nullopt;
    text = text.substr(0, plus);
  }
  ReleaseVersion version;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto part : split(text.substr(dash + 1), '.')) {
      // All-digit identifiers must also pass parse_number, so "rc.01" is refused, while "0a" is a
      // word and passes.
      if (!is_identifier(part) || (is_digits(part) && !parse_number(part))) return std::nullopt;
      version.prerelease.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto numbers = split(text, '.');
  if (numbers.size() != 3) return std::nullopt;
  const auto major = parse_number(numbers[0]);
  const auto minor = parse_number(numbers[1]);
  const auto patch = parse_number(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // An empty list needs its own cases: the size comparison at the end would put 1.0.0 below
  // 1.0.0-rc.1 instead of above it.
  if (a.prerelease.empty() && b.prerelease.empty()) return std::strong_ordering::equal;
  if (a.prerelease.empty()) return std::strong_ordering::greater;
  if (b.prerelease.empty()) return std::strong_ordering::less;
  for (std::size_t i = 0; i < a.prerelease.size() && i < b.prerelease.size(); ++i)
    if (auto c = compare_identifiers(a.prerelease[i], b.prerelease[i]); c != 0) return c;
  // Reached when all shared identifiers are equal, so "rc" sorts before "rc.1".
  return a.prerelease.size() <=> b.prerelease.size();
}

std::string format_version(const ReleaseVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
  // The first identifier gets '-', the later ones '.': {"rc", "1"} becomes "-rc.1". A leading "v"
  // in the parsed text does not come back.
  for (std::size_t i = 0; i < version.prerelease.size(); ++i) text += (i == 0 ? "-" : ".") + version.prerelease[i];
  return text;
}

}  // namespace vintral::updater
