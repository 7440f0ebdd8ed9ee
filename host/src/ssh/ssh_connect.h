#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/command_result.h"
#include "ssh/secret_text.h"

namespace vintral::ssh {

struct ConnectRequest {
  std::string id;
  std::string host;
  std::uint16_t port = 0;
  std::string username;
  std::string auth_method;
  std::optional<SecretText> password;
  std::optional<SecretText> private_key;
};

// Opens, verifies and authenticates a connection and enters it in the session table under
// `id`, replacing (and disconnecting) an older entry. Blocks the calling worker throughout.
CommandResult ssh_connect(ConnectRequest request);

bool ssh_is_connected(const std::string& id);

}  // namespace vintral::ssh
