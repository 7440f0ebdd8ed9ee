#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vintral::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};  // Ed25519
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the data; "Ed": the data itself
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};  // covers signature + trusted comment
};

// The public key as the build setting holds it: base64 of the key file's text (comment line and
// key line); the bare key line is accepted too. Fails with kInvalidMinisignText.
std::variant<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view text);

// The signature as the manifest holds it: base64 of the signature file's four lines.
// Fails with kInvalidMinisignText (also for an unknown algorithm).
std::variant<MinisignSignature, std::string> parse_minisign_signature(std::string_view text);

// Checks the key id, the data's signature and the global signature over the trusted comment.
// Empty on success, else kSignatureFailedText.
std::string verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                            std::span<const std::uint8_t> data);

// Whether the trusted comment names this release: tab-separated "key:value" fields with
// "file:<file>" and "version:<version>" (versions compared as semantic versions).
bool trusted_comment_names(std::string_view comment, std::string_view version, std::string_view file);

// Strict base64 (padding required, no whitespace); false on anything else.
bool decode_base64(std::string_view text, std::string& out);

}  // namespace vintral::updater
