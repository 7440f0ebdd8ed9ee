#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "rdp/connect_control.h"

namespace vintral::rdp {

inline constexpr int kTcpAttempts = 3;
inline constexpr int kTcpRetryDelayMs = 400;
// A silent peer is given up after about 5 + 3 * 2 seconds.
inline constexpr int kKeepAliveIdleSeconds = 5;
inline constexpr int kKeepAliveIntervalSeconds = 2;
inline constexpr int kKeepAliveProbes = 3;

// Connects to host:port: up to three attempts 400 ms apart, each resolving afresh and trying
// every address in turn. Returns the connected socket (blocking, no-delay and keepalive set) or the last
// attempt's error text. Stops early when `control` ends the connect.
std::variant<int, std::string> tcp_connect(const std::string& host, std::uint16_t port, ConnectControl& control);

}  // namespace vintral::rdp
