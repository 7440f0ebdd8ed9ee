// The credential store on Linux: the Secret Service (gnome-keyring, KWallet...) through libsecret.
// Each target is one item of our own schema in the default collection.
#include <libsecret/secret.h>

#include "lib/keychain/credential_store.h"

namespace vintral::keychain {
namespace {

const SecretSchema& credential_schema() {
  // Only the target identifies an item, so a second save under the same target replaces it
  // and two addresses with the same target name share one secret.
  static const SecretSchema schema = {
      "com.dunmarrow.vintral.Credential",
      SECRET_SCHEMA_NONE,
      {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  };
  return schema;
}

struct ErrorGuard {
  GError* error = nullptr;
  ~ErrorGuard() { g_clear_error(&error); }
};

StoreError store_error_from(const GError* error) {
  // Bus and transport failures, a locked keyring and a missing default collection all mean
  // the store is out of reach for this user; anything else is a refusal of the store itself.
  const bool unreachable = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
                           g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
                           g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT);
  return {unreachable ? StoreError::Kind::NoAccess : StoreError::Kind::Failure, error->message};
}

// D-Bus strings must be UTF-8; anything else would be refused deep inside the bus library.
std::optional<StoreError> check_target(const CredentialEntry& entry) {
  if (g_utf8_validate(entry.target.data(), static_cast<gssize>(entry.target.size()), nullptr)) return std::nullopt;
  return StoreError{StoreError::Kind::Failure, "target name is not valid UTF-8"};
}

class LibsecretStore final : public CredentialStore {
 public:
  std::optional<StoreError> write(const CredentialEntry& entry, const SecretBytes& secret) override {
    if (auto bad = check_target(entry)) return bad;
    // secret_value_new copies into libsecret's secure memory, which is zeroed when released.
    SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                          static_cast<gssize>(secret.size()), "application/octet-stream");
    ErrorGuard guard;
    const gboolean stored = secret_password_store_binary_sync(&credential_schema(), SECRET_COLLECTION_DEFAULT,
                                                               entry.target.c_str(), value, nullptr, &guard.error,
                                                               "target", entry.target.c_str(), nullptr);
    secret_value_unref(value);
    if (guard.error != nullptr) return store_error_from(guard.error);
    if (!stored) return StoreError{StoreError::Kind::Failure, "the secret service did not store the item"};
    return std::nullopt;
  }

  std::variant<SecretBytes, StoreError> read(const CredentialEntry& entry) override {
    if (auto bad = check_target(entry)) return *bad;
    ErrorGuard guard;
    SecretValue* value = secret_password_lookup_binary_sync(&credential_schema(), nullptr, &guard.error, "target",
                                                            entry.target.c_str(), nullptr);
    if (guard.error != nullptr) return store_error_from(guard.error);
    if (value == nullptr) return StoreError{StoreError::Kind::NoEntry, {}};
    gsize length = 0;
    const gchar* data = secret_value_get(value, &length);
    SecretBytes bytes(reinterpret_cast<const std::uint8_t*>(data), length);
    secret_value_unref(value);
    return bytes;
  }

  std::optional<StoreError> remove(const CredentialEntry& entry) override {
    if (auto bad = check_target(entry)) return bad;
    ErrorGuard guard;
    const gboolean removed = secret_password_clear_sync(&credential_schema(), nullptr, &guard.error, "target",
                                                        entry.target.c_str(), nullptr);
    if (guard.error != nullptr) return store_error_from(guard.error);
    if (!removed) return StoreError{StoreError::Kind::NoEntry, {}};
    return std::nullopt;
  }
};

}  // namespace

CredentialStore& system_credential_store() {
  static LibsecretStore store;
  return store;
}

}  // namespace vintral::keychain
