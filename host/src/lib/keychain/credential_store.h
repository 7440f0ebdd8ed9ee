#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "lib/keychain/secret_buffer.h"

namespace vintral::keychain {

// One secret's address in the system store: it is known there by `target` alone.
struct CredentialEntry {
  std::string target;  // key + "." + service
  std::string user;    // the key
};

// Why the store refused a call; `detail` fills the message of kinds that carry one.
struct StoreError {
  enum class Kind {
    NoEntry,   // nothing stored under that target
    NoAccess,  // the store cannot be reached for this user
    Failure,   // any other refusal of the store
    BadData,   // the stored secret cannot be turned back into text
  };
  Kind kind = Kind::Failure;
  std::string detail;
};

// A system credential store, addressed by target name. Implementations hold no state of
// their own between calls beyond a connection to the store.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Writes or replaces the secret of entry.target; a failed write leaves the old one as it was.
  virtual std::optional<StoreError> write(const CredentialEntry& entry, const SecretBytes& secret) = 0;
  virtual std::variant<SecretBytes, StoreError> read(const CredentialEntry& entry) = 0;
  virtual std::optional<StoreError> remove(const CredentialEntry& entry) = 0;
};

// The store of the platform the host runs on (Secret Service on Linux, Credential Manager on Windows).
CredentialStore& system_credential_store();

// The text that a store error contributes to a command's failure message.
std::string describe_store_error(const StoreError& error);

// How the Windows credential calls' error codes read.
StoreError store_error_from_windows_code(std::uint32_t code);

}  // namespace vintral::keychain
