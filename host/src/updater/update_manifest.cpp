/*
 * Turns a manifest's JSON into an UpdateManifest and answers what the update flow asks of it:
 * whether it is newer than the running version, and which file fits this build. Parsing is all or
 * nothing, so the other functions can rely on a parsed version and complete platform entries. The
 * name from update_target_name must equal a `platforms` key exactly for a release to be found. The
 * URL helpers work on plain text and do not validate the rest of an address.
 */
#include "updater/update_manifest.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "updater/update_texts.h"

namespace vintral::updater {

std::string platform_missing_text(std::string_view target) {
  return fmt::format("the platform `{}` was not found in the response `platforms` object", target);
}

std::string download_failed_text(std::string_view cause) { return fmt::format("Update download failed: {}", cause); }

std::variant<UpdateManifest, std::string> parse_update_manifest(std::string_view body) {
  const std::string invalid(kInvalidReleaseText);
  // The `false` turns off exceptions: bad JSON comes back as a discarded value, tested on the next
  // line.
  Json document = Json::parse(body, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return invalid;
  UpdateManifest manifest;
  const auto version = document.find("version");
  if (version == document.end() || !version->is_string()) return invalid;
  manifest.version = version->get<std::string>();
  auto parsed = parse_release_version(manifest.version);
  if (!parsed) return invalid;
  manifest.parsed = std::move(*parsed);
  // Each key is paired with the member it fills. Absent or null leaves the optional empty, but
  // another type refuses the manifest.
  for (auto [key, field] : {std::pair{"notes", &manifest.notes}, std::pair{"pub_date", &manifest.pub_date}}) {
    const auto it = document.find(key);
    if (it == document.end() || it->is_null()) continue;
    if (!it->is_string()) return invalid;
    *field = it->get<std::string>();
  }
  const auto platforms = document.find("platforms");
  if (platforms == document.end() || !platforms->is_object()) return invalid;
  for (const auto& [target, entry] : platforms->items()) {
    // A malformed entry for any target refuses the whole manifest, even when this build's own
    // entry is fine.
    if (!entry.is_object()) return invalid;
    const auto url = entry.find("url");
    const auto signature = entry.find("signature");
    if (url == entry.end() || !url->is_string() || signature == entry.end() || !signature->is_string()) return invalid;
    manifest.platforms[target] = {url->get<std::string>(), signature->get<std::string>()};
  }
  // Moved last, because the iterators above point into `document`. The raw copy keeps fields that
  // are not read here.
  manifest.raw = std::move(document);
  return manifest;
}

std::variant<PlatformRelease, std::string> release_for_target(const UpdateManifest& manifest, std::string_view target) {
  const auto it = manifest.platforms.find(std::string(target));
  if (it == manifest.platforms.end()) return platform_missing_text(target);
  return it->second;
}

bool is_newer_release(const UpdateManifest& manifest, const ReleaseVersion& running) {
  return compare_versions(manifest.parsed, running) > 0;
}

// Chosen at compile time, so it names the build and not the machine: an x86_64 build running under
// emulation on an ARM processor still reports x86_64.
std::string update_target_name() {
#if defined(_WIN32)
  constexpr const char* os = "windows";
#elif defined(__APPLE__)
  constexpr const char* os = "darwin";
#else
  constexpr const char* os = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  constexpr const char* arch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  constexpr const char* arch = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  constexpr const char* arch = "i686";
#else
  constexpr const char* arch = "unknown";
#endif
  return std::string(os) + "-" + arch;
}

bool is_https_url(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  // The cast matters because std::tolower is undefined for negative char values.
  return std::equal(scheme.begin(), scheme.end(), url.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

std::string url_file_name(std::string_view url) {
  // Query and fragment go first, since they may contain '/': "/a/app.tar?x=b/c" must give
  // "app.tar", not "c".
  url = url.substr(0, url.find_first_of("?#"));
  const auto scheme_end = url.find("://");
  if (scheme_end != std::string_view::npos) {
    const auto path_start = url.find('/', scheme_end + 3);
    // An address without a path gives an empty name; otherwise the host would be taken for the
    // file.
    url = path_start == std::string_view::npos ? std::string_view() : url.substr(path_start);
  }
  const auto slash = url.rfind('/');
  // A path ending in '/' also gives an empty name.
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace vintral::updater
