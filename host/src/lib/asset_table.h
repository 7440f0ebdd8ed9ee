#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/embedded.h"

namespace vintral {

// The built front end, compressed, keyed by absolute path ("/index.html").
struct AssetTable {
  std::unordered_map<std::string_view, std::string_view> files;
  std::vector<std::string> script_hashes;  // "'sha256-...'" of the shell's own page scripts
};

AssetTable make_asset_table(std::span<const EmbeddedFile> files, std::vector<std::string> script_hashes);

struct AssetResponse {
  std::string path;  // the table entry that answered, without the leading "/"
  std::string body;  // decompressed
  std::string content_type;
  std::optional<std::string> content_security_policy;  // HTML only
};

// The nonce placeholder that the shell replaces in HTML it serves.
inline constexpr std::string_view kNoncePlaceholder = "%VINTRAL_NONCE%";

// The table key that answers a request path: query and fragment cut, one trailing "/" removed,
// percent-decoded, then the path itself, path + ".html", path + "/index.html", and last "index.html".
// Empty when not even the start page is in the table.
std::string resolve_asset_path(const AssetTable& table, std::string_view request_path);

std::string content_type_for(std::string_view path);

// The policy sent with HTML: the configured policy with the shell's script hashes and the nonce added
// to script-src (style-src is left alone: a nonce there would switch off its 'unsafe-inline').
std::string policy_with_shell_scripts(std::string_view policy, const std::vector<std::string>& script_hashes,
                                      std::string_view nonce);

// Looks the request up and decompresses the answer; nullopt when nothing answers it.
std::optional<AssetResponse> serve_asset(const AssetTable& table, std::string_view request_path,
                                         std::string_view policy, std::string_view nonce);

// 32 random bytes as base64; made once per application start.
std::string make_nonce();

}  // namespace vintral
