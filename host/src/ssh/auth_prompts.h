#pragma once

#include <string>

#include "lib/command_result.h"
#include "ssh/secret_text.h"

namespace vintral::ssh {

// Asks the user one login question for session `id` through "ssh-auth-prompt-<id>" events and
// blocks until the answer comes (returned exactly as sent), or "" when none came in time or a
// newer prompt for the same id took over.
SecretText prompt_user(const std::string& id, const std::string& prompt, bool echo);

// Hands an answer to the prompt waiting for `id`.
CommandResult auth_respond(const std::string& id, SecretText response);

}  // namespace vintral::ssh
