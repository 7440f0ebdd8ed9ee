/*
 * Turns store failures into the wording users see, and Windows error codes into the same
 * StoreError form, so that command code handles one kind of error on both platforms.
 */
#include "lib/keychain/credential_store.h"

namespace vintral::keychain {

std::string describe_store_error(const StoreError& error) {
  switch (error.kind) {
    case StoreError::Kind::NoEntry: return "No matching entry found in secure storage";
    case StoreError::Kind::NoAccess: return "Couldn't access platform secure storage: " + error.detail;
    case StoreError::Kind::Failure: return "Platform secure storage failure: " + error.detail;
    case StoreError::Kind::BadData: return "Stored secret is not valid UTF-16 text";
  }
  return "Platform secure storage failure: " + error.detail;
}

StoreError store_error_from_windows_code(std::uint32_t code) {
  using Kind = StoreError::Kind;
  switch (code) {
    // No detail is given, since the message for this kind does not use one.
    case 1168: return {Kind::NoEntry, {}};  // ERROR_NOT_FOUND
    case 1312: return {Kind::NoAccess, "Windows ERROR_NO_SUCH_LOGON_SESSION"};
    case 87: return {Kind::Failure, "Windows ERROR_INVALID_PARAMETER"};
    case 1004: return {Kind::Failure, "Windows ERROR_INVALID_FLAGS"};
    case 2202: return {Kind::Failure, "Windows ERROR_BAD_USERNAME"};
    // Unlisted codes keep their number in the message: 5 reads "Windows error code 5".
    default: return {Kind::Failure, "Windows error code " + std::to_string(code)};
  }
}

}  // namespace vintral::keychain
