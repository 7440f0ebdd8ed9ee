// The credential store on Windows: generic credentials of the user's Credential Manager.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <wincred.h>

#include "lib/keychain/credential_store.h"
#include "lib/keychain/secret_codec.h"

namespace vintral::keychain {
namespace {

// Written into every credential's comment; nothing reads it back.
constexpr wchar_t kComment[] = L"Vintral keychain 1.0.36";

std::optional<std::wstring> wide(const std::string& utf8) {
  auto units = utf8_to_utf16(utf8);
  if (!units) return std::nullopt;
  return std::wstring(units->begin(), units->end());
}

StoreError last_error() { return store_error_from_windows_code(static_cast<std::uint32_t>(GetLastError())); }

// Names reach this store only after the limit checks; a name that is not UTF-8 cannot be
// expressed in the wide-character API at all.
StoreError bad_name() { return store_error_from_windows_code(ERROR_INVALID_PARAMETER); }

class Win32Store final : public CredentialStore {
 public:
  std::optional<StoreError> write(const CredentialEntry& entry, const SecretBytes& secret) override {
    auto target = wide(entry.target);
    auto user = wide(entry.user);
    if (!target || !user) return bad_name();
    std::wstring comment(kComment);
    std::wstring alias;

    CREDENTIALW credential{};
    credential.Flags = 0;
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target->data();
    credential.Comment = comment.data();
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    credential.CredentialBlob = const_cast<LPBYTE>(secret.data());
    credential.Persist = CRED_PERSIST_ENTERPRISE;
    credential.AttributeCount = 0;
    credential.Attributes = nullptr;
    credential.TargetAlias = alias.data();
    credential.UserName = user->data();
    if (!CredWriteW(&credential, 0)) return last_error();
    return std::nullopt;
  }

  std::variant<SecretBytes, StoreError> read(const CredentialEntry& entry) override {
    auto target = wide(entry.target);
    if (!target) return bad_name();
    PCREDENTIALW found = nullptr;
    if (!CredReadW(target->c_str(), CRED_TYPE_GENERIC, 0, &found)) return last_error();
    SecretBytes bytes(found->CredentialBlob, found->CredentialBlobSize);
    // The record is the system's allocation; clear its copy of the secret before handing it back.
    if (found->CredentialBlob != nullptr) SecureZeroMemory(found->CredentialBlob, found->CredentialBlobSize);
    CredFree(found);
    return bytes;
  }

  std::optional<StoreError> remove(const CredentialEntry& entry) override {
    auto target = wide(entry.target);
    if (!target) return bad_name();
    if (!CredDeleteW(target->c_str(), CRED_TYPE_GENERIC, 0)) return last_error();
    return std::nullopt;
  }
};

}  // namespace

CredentialStore& system_credential_store() {
  static Win32Store store;
  return store;
}

}  // namespace vintral::keychain
