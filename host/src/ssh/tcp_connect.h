#pragma once

#include <cstdint>
#include <string>

#include "ssh/ssh_timings.h"

namespace vintral::ssh {

struct TcpConnectResult {
  int socket = -1;    // a connected, blocking socket with no-delay set; -1 on failure
  std::string error;  // the operating system's description of the last failure
};

// Up to `timings.tcp_tries` tries, `tcp_retry_pause` apart; each try resolves the name afresh and
// tries every resolved address in turn, each with `tcp_connect_limit`.
TcpConnectResult tcp_connect(const std::string& host, std::uint16_t port, const SshTimings& timings);

}  // namespace vintral::ssh
