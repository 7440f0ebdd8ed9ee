#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/command_result.h"

namespace vintral::rdp {

struct ConnectRequest {
  std::string id;
  std::string host;
  std::uint16_t port = 0;
  std::string username;
  std::string password;
  std::optional<std::string> domain;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint32_t color_depth = 32;
  bool lossy = false;
  bool visual_effects = false;
  bool audio = false;
};

// The whole connect: on success the session is registered, announced ("connecting", resize,
// "connected") and its thread is running. Blocks the calling worker until then.
CommandResult rdp_connect(ConnectRequest request);

}  // namespace vintral::rdp
