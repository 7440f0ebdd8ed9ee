#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/json.h"
#include "updater/update_manifest.h"

namespace vintral::updater {

// The updater's settings (built in) and what it needs to know about the running build.
struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::string ca_file;  // test hosts only
  std::string running_version;
  std::string target;
  std::size_t max_manifest_bytes = std::size_t{1} << 20;
  std::size_t max_release_bytes = std::size_t{512} << 20;
  long connect_timeout_seconds = 20;
  long low_speed_seconds = 30;
  long manifest_timeout_seconds = 60;  // the manifest is small: a trickling server gets this long
};

// From the plug-in settings {"endpoints": [...], "pubkey": "...", "caFile"?: "..."}.
UpdaterConfig updater_config_from(const Json& settings, std::string running_version);

// A newer release and this target's file of it.
struct FoundUpdate {
  UpdateManifest manifest;
  PlatformRelease release;
};

// Reads the manifest: a newer release, nothing (204, same or older version), or a rejection text.
std::variant<std::optional<FoundUpdate>, std::string> check_for_update(const UpdaterConfig& config);

struct DownloadCallbacks {
  std::function<void(std::optional<std::uint64_t> content_length)> on_start;
  std::function<void(std::size_t chunk_length)> on_chunk;
  std::function<void()> on_finished;  // the whole file is in memory; its check comes next
};

struct VerifiedRelease {
  std::string bytes;
};

// Downloads the release file and checks it: the signature with the built-in key, and its trusted
// comment naming this manifest's version and file (an older signed file replayed under a newer
// manifest is refused). A rejection text otherwise.
std::variant<VerifiedRelease, std::string> download_release(const UpdaterConfig& config, const FoundUpdate& update,
                                                            const DownloadCallbacks& callbacks);

// What the page gets back from a check.
Json update_metadata(std::uint32_t rid, const UpdaterConfig& config, const FoundUpdate& update);

}  // namespace vintral::updater
