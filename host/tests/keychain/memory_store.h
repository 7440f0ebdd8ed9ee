#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/keychain/credential_store.h"

namespace vintral::keychain::testing {

// A store in memory that behaves like the Windows one: one secret per target, and any call
// can be made to fail with a chosen Windows error code.
class MemoryStore final : public CredentialStore {
 public:
  struct Item {
    std::string user;
    std::vector<std::uint8_t> secret;
  };

  std::map<std::string, Item> items;
  std::optional<std::uint32_t> fail_with;  // error code every call reports while set
  int calls = 0;                           // how often the store was touched

  std::optional<StoreError> write(const CredentialEntry& entry, const SecretBytes& secret) override {
    ++calls;
    if (fail_with) return store_error_from_windows_code(*fail_with);
    items[entry.target] = Item{entry.user, {secret.data(), secret.data() + secret.size()}};
    return std::nullopt;
  }

  std::variant<SecretBytes, StoreError> read(const CredentialEntry& entry) override {
    ++calls;
    if (fail_with) return store_error_from_windows_code(*fail_with);
    auto it = items.find(entry.target);
    if (it == items.end()) return store_error_from_windows_code(1168);
    return SecretBytes(it->second.secret.data(), it->second.secret.size());
  }

  std::optional<StoreError> remove(const CredentialEntry& entry) override {
    ++calls;
    if (fail_with) return store_error_from_windows_code(*fail_with);
    if (items.erase(entry.target) == 0) return store_error_from_windows_code(1168);
    return std::nullopt;
  }
};

}  // namespace vintral::keychain::testing
