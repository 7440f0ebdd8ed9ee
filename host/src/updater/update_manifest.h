#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/json.h"
#include "updater/release_version.h"

namespace vintral::updater {

// One target's release file in the manifest.
struct PlatformRelease {
  std::string url;
  std::string signature;  // base64 of the minisign signature file
};

// "latest.json": {version, notes?, pub_date?, platforms: {target: {url, signature}}}.
struct UpdateManifest {
  std::string version;  // as written (may carry a "v")
  ReleaseVersion parsed;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, PlatformRelease> platforms;
  Json raw;
};

// The manifest, or kInvalidReleaseText for anything that is not one (bad JSON, missing or
// malformed fields, a version that does not parse).
std::variant<UpdateManifest, std::string> parse_update_manifest(std::string_view body);

// This target's entry, or platform_missing_text(target).
std::variant<PlatformRelease, std::string> release_for_target(const UpdateManifest& manifest, std::string_view target);

// True only for a release strictly newer than the running one: no downgrades, no reinstalls.
bool is_newer_release(const UpdateManifest& manifest, const ReleaseVersion& running);

// The target name of this build: operating system and processor joined by "-" ("linux-x86_64").
std::string update_target_name();

// Whether `url` is an https address (the scheme compared without regard to case).
bool is_https_url(std::string_view url);

// The last path segment of an address, without query or fragment: the release file's name.
std::string url_file_name(std::string_view url);

}  // namespace vintral::updater
