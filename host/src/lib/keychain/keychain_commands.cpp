/*
 * Saves, loads and deletes secrets in a credential store on behalf of three sync commands. Each
 * body first builds the store address with make_entry, then calls the store and turns any error
 * into a message with a prefix for that step. Secrets are text in commands but UTF-16 bytes in the
 * store, so saving encodes and loading decodes. Plain text copies are wiped along the way.
 */
#include "lib/keychain/keychain_commands.h"

#include <fmt/format.h>

#include "lib/dispatcher.h"
#include "lib/keychain/secret_codec.h"

namespace vintral::keychain {
namespace {

std::string too_long(std::string_view attribute, std::size_t limit) {
  return fmt::format("Attribute '{}' is longer than platform limit of {} chars", attribute, limit);
}

// A NUL would cut the name short in the store's C interfaces and alias another secret.
std::string holds_nul(std::string_view attribute) {
  return fmt::format("Attribute '{}' must not contain a NUL character", attribute);
}

CommandResult entry_error(const std::string& message) {
  return CommandResult::failure(fmt::format("Keyring entry error: {}", message));
}

}  // namespace

std::variant<CredentialEntry, std::string> make_entry(std::string_view service, std::string_view key) {
  // Limits count bytes, not characters: a key of 513 bytes passes and one of 514 is refused.
  if (key.size() > kMaxUserBytes) return too_long("user", kMaxUserBytes);
  if (key.find('\0') != std::string_view::npos) return holds_nul("user");
  CredentialEntry entry;
  entry.target.reserve(key.size() + 1 + service.size());
  // Key "pw" and service "app" give "pw.app". The dot counts towards the limit, so with a 513-byte
  // key the service may have at most 32253 bytes.
  entry.target.append(key).append(".").append(service);
  if (entry.target.empty() || entry.target.size() > kMaxTargetBytes) return too_long("target", kMaxTargetBytes);
  if (service.find('\0') != std::string_view::npos) return holds_nul("target");
  entry.user = std::string(key);
  return entry;
}

CommandResult save_secret(CredentialStore& store, std::string_view service, std::string_view key, std::string& value) {
  auto made = make_entry(service, key);
  if (auto* message = std::get_if<std::string>(&made)) {
    // The caller's text is cleared on this early return too, so no path leaves it readable.
    wipe(value);
    return entry_error(*message);
  }
  // Empty when the text is not valid UTF-8. Measuring first means an oversized secret is never
  // encoded.
  const auto units = utf16_length(value);
  SecretBytes secret;
  std::string refusal;
  if (!units) {
    refusal = "Secret is not valid UTF-8 text";
  } else if (*units * 2 > kMaxSecretBytes) {
    refusal = too_long("password encoded as UTF-16", kMaxSecretBytes);
  } else {
    encode_utf16le(value, secret);
  }
  // Must follow the encoding, which reads `value`, and comes before the store call, so the plain
  // text is gone however long that takes.
  wipe(value);
  if (!refusal.empty()) return CommandResult::failure(fmt::format("Keyring save failed: {}", refusal));

  if (auto error = store.write(std::get<CredentialEntry>(made), secret)) {
    return CommandResult::failure(fmt::format("Keyring save failed: {}", describe_store_error(*error)));
  }
  return CommandResult::success();
}

CommandResult load_secret(CredentialStore& store, std::string_view service, std::string_view key) {
  auto made = make_entry(service, key);
  if (auto* message = std::get_if<std::string>(&made)) return entry_error(*message);

  auto read = store.read(std::get<CredentialEntry>(made));
  if (auto* error = std::get_if<StoreError>(&read)) {
    return CommandResult::failure(fmt::format("Keyring load failed: {}", describe_store_error(*error)));
  }
  const SecretBytes& secret = std::get<SecretBytes>(read);
  std::string text;
  if (!decode_utf16le(secret.data(), secret.size(), text)) {
    // Decoding may have written part of the secret before it failed.
    wipe(text);
    return CommandResult::failure(
        fmt::format("Keyring load failed: {}", describe_store_error({StoreError::Kind::BadData, {}})));
  }
  auto result = CommandResult::success(Json(std::move(text)));
  wipe(text);  // a short text's characters stay in the moved-from object itself
  return result;
}

CommandResult delete_secret(CredentialStore& store, std::string_view service, std::string_view key) {
  auto made = make_entry(service, key);
  if (auto* message = std::get_if<std::string>(&made)) return entry_error(*message);

  // A store that answers NoEntry makes the command fail, so deleting a missing secret is not a
  // silent success.
  if (auto error = store.remove(std::get<CredentialEntry>(made))) {
    return CommandResult::failure(fmt::format("Keyring delete failed: {}", describe_store_error(*error)));
  }
  return CommandResult::success();
}

void bind_keychain_commands(CredentialStore& store) {
  // The lambdas hold `store` by reference. All three names are Sync in the command table, so a
  // slow store call holds up the UI thread.
  bind_sync_command("keychain_save", [&store](CommandArgs& args) {
    // Zeroed where the decoder put it: moving it out would leave a short text's characters
    // behind in the arguments.
    auto& value = const_cast<std::string&>(args.text("value"));
    return save_secret(store, args.text("service"), args.text("key"), value);
  });
  bind_sync_command("keychain_load", [&store](CommandArgs& args) {
    return load_secret(store, args.text("service"), args.text("key"));
  });
  bind_sync_command("keychain_delete", [&store](CommandArgs& args) {
    return delete_secret(store, args.text("service"), args.text("key"));
  });
}

}  // namespace vintral::keychain
