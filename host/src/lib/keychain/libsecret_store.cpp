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

GVariant* call_service(GDBusProxy* service, const char* path, const char* interface, const char* method,
                       GVariant* parameters, const char* reply_type, GError** error) {
  return g_dbus_connection_call_sync(g_dbus_proxy_get_connection(service), g_dbus_proxy_get_name(service), path,
                                     interface, method, parameters, G_VARIANT_TYPE(reply_type),
                                     G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error);
}

bool holds_locked_item(GDBusProxy* service, const CredentialEntry& entry, GError** error) {
  GVariantBuilder attributes;
  g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
  g_variant_builder_add(&attributes, "{ss}", "xdg:schema", credential_schema().name);
  g_variant_builder_add(&attributes, "{ss}", "target", entry.target.c_str());
  GVariant* found = call_service(service, g_dbus_proxy_get_object_path(service), "org.freedesktop.Secret.Service",
                                 "SearchItems", g_variant_new("(a{ss})", &attributes), "(aoao)", error);
  if (found == nullptr) return false;
  GVariant* locked = g_variant_get_child_value(found, 1);
  const bool any = g_variant_n_children(locked) > 0;
  g_variant_unref(locked);
  g_variant_unref(found);
  return any;
}

bool default_collection_locked(GDBusProxy* service, GError** error) {
  GVariant* alias = call_service(service, g_dbus_proxy_get_object_path(service), "org.freedesktop.Secret.Service",
                                 "ReadAlias", g_variant_new("(s)", "default"), "(o)", error);
  if (alias == nullptr) return false;
  const gchar* path = nullptr;
  g_variant_get(alias, "(&o)", &path);
  bool locked = false;
  if (g_strcmp0(path, "/") != 0) {
    GVariant* property = call_service(service, path, "org.freedesktop.DBus.Properties", "Get",
                                      g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), "(v)",
                                      error);
    if (property != nullptr) {
      GVariant* value = nullptr;
      g_variant_get(property, "(v)", &value);
      locked = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
      g_variant_unref(value);
      g_variant_unref(property);
    }
  }
  g_variant_unref(alias);
  return locked;
}

// libsecret answers "nothing" when it found items but could not unlock them, and a store into a
// locked collection can end the same way. So "no entry" (or a bare refusal) stands only for an
// unlocked store; a locked one is out of reach.
std::optional<StoreError> locked_store(const CredentialEntry& entry) {
  ErrorGuard guard;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &guard.error);
  if (service == nullptr) {
    if (guard.error != nullptr) return store_error_from(guard.error);
    return StoreError{StoreError::Kind::NoAccess, "the secret service is not available"};
  }
  auto* proxy = G_DBUS_PROXY(service);
  bool locked = holds_locked_item(proxy, entry, &guard.error);
  if (guard.error == nullptr && !locked) locked = default_collection_locked(proxy, &guard.error);
  g_object_unref(service);
  if (guard.error != nullptr) return store_error_from(guard.error);
  if (locked) return StoreError{StoreError::Kind::NoAccess, "the keyring is locked"};
  return std::nullopt;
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
    if (!stored) {
      if (auto locked = locked_store(entry)) return locked;
      return StoreError{StoreError::Kind::Failure, "the secret service did not store the item"};
    }
    return std::nullopt;
  }

  std::variant<SecretBytes, StoreError> read(const CredentialEntry& entry) override {
    if (auto bad = check_target(entry)) return *bad;
    ErrorGuard guard;
    SecretValue* value = secret_password_lookup_binary_sync(&credential_schema(), nullptr, &guard.error, "target",
                                                            entry.target.c_str(), nullptr);
    if (guard.error != nullptr) return store_error_from(guard.error);
    if (value == nullptr) {
      if (auto locked = locked_store(entry)) return *locked;
      return StoreError{StoreError::Kind::NoEntry, {}};
    }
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
    if (!removed) {
      if (auto locked = locked_store(entry)) return locked;
      return StoreError{StoreError::Kind::NoEntry, {}};
    }
    return std::nullopt;
  }
};

}  // namespace

CredentialStore& system_credential_store() {
  static LibsecretStore store;
  return store;
}

}  // namespace vintral::keychain
