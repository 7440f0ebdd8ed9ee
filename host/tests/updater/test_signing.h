#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vintral::updater::testing {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// A signing key made for one test run.
struct TestKey {
  std::unique_ptr<EVP_PKEY, PkeyFree> key;
  std::array<std::uint8_t, 8> id{};
  std::string public_key_setting;  // base64 of the public key file, as the build setting holds it
};

TestKey make_test_key();

// The four lines of a signature file, before they are joined and encoded.
struct SignatureLines {
  std::string untrusted = "untrusted comment: signature from a test key";
  std::string signature;  // base64 of algorithm + key id + signature
  std::string trusted;    // "trusted comment: ..."
  std::string global;     // base64 of the global signature
};

SignatureLines sign_lines(const TestKey& key, std::string_view data, std::string_view trusted_comment, bool prehashed = true);
// The manifest's form: base64 of the joined lines.
std::string encode_signature(const SignatureLines& lines);
std::string sign(const TestKey& key, std::string_view data, std::string_view trusted_comment, bool prehashed = true);

std::string base64(std::string_view bytes);
std::string ed25519_sign(const TestKey& key, std::string_view message);

// A gzip-compressed tar in memory: (name, content, mode) entries; a name ending in "/" is a folder.
struct ArchiveEntry {
  std::string name;
  std::string content;
  int mode = 0644;
};
std::string make_tar_gz(const std::vector<ArchiveEntry>& entries);

}  // namespace vintral::updater::testing
