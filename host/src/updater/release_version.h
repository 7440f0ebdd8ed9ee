#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vintral::updater {

// A semantic version: major.minor.patch, an optional pre-release after '-', build data after '+'
// (kept out of comparisons).
struct ReleaseVersion {
  unsigned long long major = 0;
  unsigned long long minor = 0;
  unsigned long long patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
};

// Parses "1.2.3", "1.2.3-rc.1+build.5"; a leading "v" is accepted, as manifests often carry one.
std::optional<ReleaseVersion> parse_release_version(std::string_view text);

// Precedence: numbers first, then a pre-release sorts before its release, identifiers compare
// numerically when both are numbers, numbers before words, a longer list after its prefix.
std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b);

std::string format_version(const ReleaseVersion& version);

}  // namespace vintral::updater
