/*
 * Carries an update from settings to verified bytes: the config is built first, a check fetches a
 * manifest and picks this target's release, and a download fetches that file and verifies it.
 * FoundUpdate links the last two steps, because the manifest's version is needed again to judge
 * the signature's trusted comment. Both steps return a variant whose string alternative is a
 * rejection text. The release stays in memory and is handed back to the caller.
 */
#include "updater/update_flow.h"

#include <fmt/format.h>

#include <span>

#include "updater/https_fetch.h"
#include "updater/minisign.h"
#include "updater/update_texts.h"

namespace vintral::updater {

// Settings of the wrong type are skipped, not reported here. Missing endpoints surface in
// check_for_update, and an unusable key surfaces in download_release.
UpdaterConfig updater_config_from(const Json& settings, std::string running_version) {
  UpdaterConfig config;
  if (settings.is_object()) {
    if (auto it = settings.find("endpoints"); it != settings.end() && it->is_array())
      for (const auto& endpoint : *it)
        if (endpoint.is_string() && !endpoint.get<std::string>().empty()) config.endpoints.push_back(endpoint.get<std::string>());
    if (auto it = settings.find("pubkey"); it != settings.end() && it->is_string()) config.pubkey = it->get<std::string>();
    if (auto it = settings.find("caFile"); it != settings.end() && it->is_string()) config.ca_file = it->get<std::string>();
  }
  config.running_version = std::move(running_version);
  config.target = update_target_name();
  return config;
}

namespace {

// Holds what both kinds of request share. The total timeout is left at its default here; only
// check_for_update sets it, since a large release may rightly take longer than a manifest.
FetchRequest request_for(const UpdaterConfig& config, std::string url, std::string accept, std::size_t max_bytes) {
  FetchRequest request;
  request.url = std::move(url);
  request.accept = std::move(accept);
  request.max_bytes = max_bytes;
  request.connect_timeout_seconds = config.connect_timeout_seconds;
  request.low_speed_seconds = config.low_speed_seconds;
  request.ca_file = config.ca_file;
  request.user_agent = fmt::format("Vintral/{}", config.running_version);
  return request;
}

}  // namespace

std::variant<std::optional<FoundUpdate>, std::string> check_for_update(const UpdaterConfig& config) {
  if (config.endpoints.empty()) return std::string(kNoEndpointsText);
  // All endpoints are checked before the first request, so one non-https entry refuses the whole
  // check even if an earlier endpoint would have answered.
  for (const auto& endpoint : config.endpoints)
    if (!is_https_url(endpoint)) return std::string(kInsecureEndpointText);
  const auto running = parse_release_version(config.running_version);
  if (!running) return std::string(kInvalidReleaseText);
  // Endpoints are tried in order; the first one that answers with a manifest decides.
  for (const auto& endpoint : config.endpoints) {
    FetchRequest request = request_for(config, endpoint, "application/json", config.max_manifest_bytes);
    request.total_timeout_seconds = config.manifest_timeout_seconds;
    auto fetched = https_get(request);
    auto* response = std::get_if<FetchResponse>(&fetched);
    // A failed fetch or an unreadable manifest moves on to the next endpoint. A 204, a version
    // that is not newer or a missing target ends the search.
    if (response == nullptr) continue;
    // Must come before parsing: a 204 has no body, so it would fail as a manifest and the next
    // endpoint would be asked.
    if (response->status == 204) return std::optional<FoundUpdate>();
    auto parsed = parse_update_manifest(response->body);
    auto* manifest = std::get_if<UpdateManifest>(&parsed);
    if (manifest == nullptr) continue;
    // Tested before the target lookup, so a manifest that is not newer reports no update even when
    // it lacks this target.
    if (!is_newer_release(*manifest, *running)) return std::optional<FoundUpdate>();
    auto release = release_for_target(*manifest, config.target);
    if (auto* missing = std::get_if<std::string>(&release)) return *missing;
    // `release` holds its own copy of the entry, so moving the manifest out does not disturb it.
    return std::optional<FoundUpdate>(FoundUpdate{std::move(*manifest), std::get<PlatformRelease>(std::move(release))});
  }
  // Reached only when no endpoint gave a usable manifest; the separate causes are not passed on.
  return std::string(kInvalidReleaseText);
}

std::variant<VerifiedRelease, std::string> download_release(const UpdaterConfig& config, const FoundUpdate& update,
                                                            const DownloadCallbacks& callbacks) {
  // This address comes from the manifest, not from the endpoints checked earlier, so it needs its
  // own test.
  if (!is_https_url(update.release.url)) return std::string(kInsecureEndpointText);
  // Key and signature are read first: a release that cannot be checked is not downloaded.
  auto key = parse_minisign_public_key(config.pubkey);
  if (auto* error = std::get_if<std::string>(&key)) return *error;
  auto signature = parse_minisign_signature(update.release.signature);
  if (auto* error = std::get_if<std::string>(&signature)) return *error;

  FetchRequest request = request_for(config, update.release.url, "application/octet-stream", config.max_release_bytes);
  request.on_start = callbacks.on_start;
  request.on_chunk = callbacks.on_chunk;
  auto fetched = https_get(request);
  if (auto* error = std::get_if<std::string>(&fetched)) return download_failed_text(*error);
  std::string bytes = std::move(std::get<FetchResponse>(fetched).body);
  // Fires before verification, so a caller must not take it as acceptance.
  if (callbacks.on_finished) callbacks.on_finished();

  const auto& verified = std::get<MinisignSignature>(signature);
  // A view into `bytes`, which must stay in place until the checks are done; it is moved out only
  // in the final return.
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (auto failure = verify_minisign(std::get<MinisignPublicKey>(key), verified, data); !failure.empty()) return failure;
  // Consulted only after verify_minisign has passed, because until then the comment is unproven
  // text. A correctly signed 1.2.0 offered under a manifest for 1.3.0 stops here.
  if (!trusted_comment_names(verified.trusted_comment, update.manifest.version, url_file_name(update.release.url)))
    return std::string(kSignatureFailedText);
  return VerifiedRelease{std::move(bytes)};
}

Json update_metadata(std::uint32_t rid, const UpdaterConfig& config, const FoundUpdate& update) {
  const auto& m = update.manifest;
  // Absent date and notes become JSON null, so the page finds the same keys every time.
  return Json{{"rid", rid},
              {"currentVersion", config.running_version},
              {"version", m.version},
              {"date", m.pub_date ? Json(*m.pub_date) : Json(nullptr)},
              {"body", m.notes ? Json(*m.notes) : Json(nullptr)},
              {"rawJson", m.raw}};
}

}  // namespace vintral::updater
