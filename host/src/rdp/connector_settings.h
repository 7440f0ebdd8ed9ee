#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct rdp_settings;

namespace vintral::rdp {

inline constexpr std::uint32_t kPerfFlagsPlain = 0x2F;     // no wallpaper, window drag, menu animation, theming, cursor shadow
inline constexpr std::uint32_t kPerfFlagsEffects = 0x180;  // font smoothing and desktop composition
inline constexpr const char* kClientName = "Vintral";
inline constexpr const char* kClientDirectory = "C:\\Windows\\System32\\mstscax.dll";
// Redirect targets by name, by address and by NetBIOS name, each declined.
inline constexpr std::uint32_t kDeclineEveryRedirectTarget = 0x7;

// What one connect hands the protocol stack.
struct RdpConnectSettings {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::string username;
  std::string password;
  std::optional<std::string> domain;
  std::uint32_t color_depth = 32;
  bool lossy = false;
  bool audio = false;
  std::uint32_t performance_flags = kPerfFlagsPlain;
  std::uint32_t keyboard_type = 4;  // IBM enhanced, 101/102 keys
  std::uint32_t keyboard_subtype = 0;
  std::uint32_t keyboard_function_keys = 12;
  std::uint32_t keyboard_layout = 0;
  std::uint32_t client_build = 0;

  RdpConnectSettings() = default;
  RdpConnectSettings(const RdpConnectSettings&) = delete;
  RdpConnectSettings& operator=(const RdpConnectSettings&) = delete;
  ~RdpConnectSettings();  // wipes the password
};

void build_connector_config(RdpConnectSettings& out, std::string username, std::string password,
                            std::optional<std::string> domain, std::uint16_t width, std::uint16_t height,
                            std::uint32_t color_depth, bool lossy, bool visual_effects, bool audio);

// Writes everything but the credentials into the stack's settings. The credentials are
// handed over only inside network-level authentication, after TLS and the certificate check
// (see the client's authentication callback), so nothing of them goes out before TLS.
// `socket_fd` is the connected TCP socket the stack takes over.
bool apply_connector_settings(const RdpConnectSettings& config, int socket_fd, rdp_settings* settings);

// Overwrites a secret before its memory is released.
void wipe(std::string& secret);

}  // namespace vintral::rdp
