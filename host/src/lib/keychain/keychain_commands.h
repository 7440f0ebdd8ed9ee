#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "lib/command_result.h"
#include "lib/keychain/credential_store.h"

namespace vintral::keychain {

inline constexpr std::size_t kMaxUserBytes = 513;
inline constexpr std::size_t kMaxTargetBytes = 32767;
inline constexpr std::size_t kMaxSecretBytes = 2560;  // UTF-16 form, 1280 code units

// Builds the store address of (service, key), checking its limits before anything touches
// the store. On failure returns the message that follows "Keyring entry error: ".
std::variant<CredentialEntry, std::string> make_entry(std::string_view service, std::string_view key);

// The three command bodies over `store`. `value` is zeroed once it has been encoded.
CommandResult save_secret(CredentialStore& store, std::string_view service, std::string_view key, std::string& value);
CommandResult load_secret(CredentialStore& store, std::string_view service, std::string_view key);
CommandResult delete_secret(CredentialStore& store, std::string_view service, std::string_view key);

// Binds keychain_save, keychain_load and keychain_delete over `store`, which must outlive the bindings.
void bind_keychain_commands(CredentialStore& store);

}  // namespace vintral::keychain
