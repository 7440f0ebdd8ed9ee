#pragma once

#include <chrono>

namespace vintral::ssh {

// Waits and time limits of the SSH commands. A silent server must never hold a worker or the
// UI thread for good, so every network wait has a limit.
struct SshTimings {
  int tcp_tries = 3;
  std::chrono::milliseconds tcp_retry_pause{400};
  std::chrono::milliseconds tcp_connect_limit{10'000};  // per resolved address
  std::chrono::milliseconds handshake_limit{20'000};
  std::chrono::milliseconds login_limit{20'000};      // per authentication exchange
  std::chrono::milliseconds command_limit{60'000};    // per library call of a command: the longest silence
  // Per library call of an SFTP command: the longest silence. Closing after a failure adds at most
  // two goodbye limits, so a silent server ends a transfer well within 30 s.
  std::chrono::milliseconds sftp_limit{20'000};
  std::chrono::milliseconds goodbye_limit{2'000};     // the disconnect message and closing SFTP handles
  std::chrono::milliseconds prompt_interval{2'000};   // between emissions of one login prompt
  int prompt_emissions = 90;
};

SshTimings ssh_timings();
void set_ssh_timings(const SshTimings& timings);  // tests shorten the waits

}  // namespace vintral::ssh
