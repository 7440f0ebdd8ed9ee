/*
 * Produces the keys, signatures and archives that the updater tests feed to the code under test. A
 * signature is built in stages: the data or its digest is signed, the result is signed again
 * together with the trusted comment, and the lines are then joined and encoded. The stages are
 * callable separately so that a test can alter one line before encoding. Failures in key
 * generation, signing or opening an archive throw std::runtime_error.
 */
#include "test_signing.h"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace vintral::updater::testing {
namespace {

// The array type admits only two-letter literals, whose third element is the terminating zero.
// Just the two letters are copied.
std::string keyed(const char (&algorithm)[3], const std::array<std::uint8_t, 8>& id, std::string_view rest) {
  std::string raw(algorithm, 2);
  raw.append(reinterpret_cast<const char*>(id.data()), id.size());
  raw.append(rest);
  return raw;
}

}  // namespace

std::string base64(std::string_view bytes) {
  // EVP_EncodeBlock writes a terminating zero after the text, hence the extra byte. For 42 input
  // bytes the buffer is 57 long and the resize leaves 56.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

TestKey make_test_key() {
  TestKey key;
  EVP_PKEY* made = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &made) != 1) throw std::runtime_error("keygen");
  EVP_PKEY_CTX_free(ctx);
  // From here the smart pointer owns the key, and `made` is only borrowed below.
  key.key.reset(made);
  RAND_bytes(key.id.data(), static_cast<int>(key.id.size()));
  std::string public_key(32, '\0');
  // The length is read as the buffer's capacity and then overwritten with the number of bytes
  // written.
  std::size_t length = public_key.size();
  EVP_PKEY_get_raw_public_key(made, reinterpret_cast<unsigned char*>(public_key.data()), &length);
  std::string id_hex;
  // The id is printed from its last byte to its first, as a little-endian number reads in hex:
  // bytes 01 02 ... 08 give 08...0201. The key line keeps the stored order.
  for (auto it = key.id.rbegin(); it != key.id.rend(); ++it) id_hex += fmt::format("{:02X}", *it);
  const std::string file = "untrusted comment: minisign public key " + id_hex + "\n" + base64(keyed("Ed", key.id, public_key)) + "\n";
  key.public_key_setting = base64(file);
  return key;
}

std::string ed25519_sign(const TestKey& key, std::string_view message) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::string signature(64, '\0');
  std::size_t length = signature.size();
  // Ed25519 takes no separate digest, so the digest argument is null and the whole message is
  // signed in one call.
  if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key.key.get()) != 1 ||
      EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
    throw std::runtime_error("sign");
  EVP_MD_CTX_free(ctx);
  return signature;
}

SignatureLines sign_lines(const TestKey& key, std::string_view data, std::string_view trusted_comment, bool prehashed) {
  std::string signed_data(data);
  // "ED" signs the 64-byte BLAKE2b-512 digest of the data, "Ed" the data itself. The letters
  // stored below must agree with this choice, as they tell the verifier which form to check.
  if (prehashed) {
    std::string digest(64, '\0');
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_blake2b512(), nullptr);
    signed_data = digest;
  }
  const std::string signature = ed25519_sign(key, signed_data);
  SignatureLines lines;
  lines.signature = base64(keyed(prehashed ? "ED" : "Ed", key.id, signature));
  lines.trusted = "trusted comment: " + std::string(trusted_comment);
  // The global signature covers the 64 raw signature bytes followed by the comment without its
  // "trusted comment: " label.
  lines.global = base64(ed25519_sign(key, signature + std::string(trusted_comment)));
  return lines;
}

std::string encode_signature(const SignatureLines& lines) {
  return base64(lines.untrusted + "\n" + lines.signature + "\n" + lines.trusted + "\n" + lines.global + "\n");
}

std::string sign(const TestKey& key, std::string_view data, std::string_view trusted_comment, bool prehashed) {
  return encode_signature(sign_lines(key, data, trusted_comment, prehashed));
}

std::string make_tar_gz(const std::vector<ArchiveEntry>& entries) {
  // The compressed archive has to fit in this 1 MiB buffer, and `used` receives the bytes written.
  std::string out(1 << 20, '\0');
  std::size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_set_format_pax_restricted(writer);
  archive_write_add_filter_gzip(writer);
  if (archive_write_open_memory(writer, out.data(), out.size(), &used) != ARCHIVE_OK) throw std::runtime_error("tar");
  for (const auto& item : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, item.name.c_str());
    const bool folder = item.name.ends_with("/");
    archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, static_cast<mode_t>(folder ? 0755 : item.mode));
    // A tar header precedes its content and records the size, so the size must be known before the
    // header is written.
    archive_entry_set_size(entry, folder ? 0 : static_cast<la_int64_t>(item.content.size()));
    archive_write_header(writer, entry);
    if (!folder) archive_write_data(writer, item.content.data(), item.content.size());
    archive_entry_free(entry);
  }
  // Closing writes the end of the archive and the gzip trailer, so `used` is final only after this
  // call.
  archive_write_close(writer);
  archive_write_free(writer);
  out.resize(used);
  return out;
}

}  // namespace vintral::updater::testing
