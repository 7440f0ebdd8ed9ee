#pragma once

#include <string>

#include "lib/command_result.h"
#include "ssh/secret_text.h"

namespace vintral::ssh {

// Asks the user one login question for session `id` through "ssh-auth-prompt-<id>" events and
// blocks until the answer comes (returned exactly as sent), or "" when none came in time or a
// newer prompt for the same id took over.
SecretText prompt_user(const std::string& id, const std::string& prompt, bool echo);

// Drops the closed prompt kept for `id` (its connect has ended).
void forget_answered_prompt(const std::string& id);

// Hands an answer to the prompt waiting for `id`.
CommandResult auth_respond(const std::string& id, SecretText response);

}  // namespace vintral::ssh
