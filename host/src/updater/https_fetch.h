#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace vintral::updater {

struct FetchRequest {
  std::string url;
  std::string accept;       // the Accept header
  std::size_t max_bytes = 0;  // a larger body fails the fetch, announced or not
  long connect_timeout_seconds = 20;
  // Slower than this for that long ends the transfer: a stalled server cannot hold it forever.
  long low_speed_bytes_per_second = 512;
  long low_speed_seconds = 30;
  long total_timeout_seconds = 0;  // 0: none (large downloads rely on the low-speed limit)
  std::string ca_file;  // test hosts only: the one CA to trust instead of the system's
  std::string user_agent;
  // Told once when a success response's body starts (its announced length, if any), then per chunk.
  std::function<void(std::optional<std::uint64_t> content_length)> on_start;
  std::function<void(std::size_t chunk_length)> on_chunk;
};

struct FetchResponse {
  long status = 0;
  std::string body;  // only for 2xx responses
};

// A GET over https only: the first address and every redirect must be https; the server's
// certificate is checked. Failure: a short cause ("connection failed: ...", "the response is
// larger than N bytes", "the server answered 404", ...). Blocks; call from a worker.
std::variant<FetchResponse, std::string> https_get(const FetchRequest& request);

}  // namespace vintral::updater
