/*
 * Decodes minisign public keys and signatures from their base64 wrappers and checks data against
 * them with OpenSSL. The two parsers produce fixed-size structs that verify_minisign takes, so
 * malformed input and a failed check carry different texts. verify_minisign does not say which
 * release was signed; trusted_comment_names reads that from the trusted comment, and its answer
 * means something only once verify_minisign has accepted the global signature covering that
 * comment. No state is kept between calls.
 */
#include "updater/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "updater/release_version.h"
#include "updater/update_texts.h"

namespace vintral::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

std::string invalid() { return std::string(kInvalidMinisignText); }

// The returned views point into `text`, so its storage must outlive them. A final newline adds no
// empty line ("a\nb\n" and "a\nb" both give two), while an empty line in the middle is kept and
// counts.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

bool ed25519_verify(const std::array<std::uint8_t, 32>& key, const std::uint8_t* signature,
                    std::span<const std::uint8_t> message) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) return false;
  // Ed25519 takes no separate digest, so the digest type stays null and the whole message goes
  // through one EVP_DigestVerify call instead of piecewise updates.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // OpenSSL reports a mismatch and an internal error with different values; only 1 counts as a
  // match.
  return EVP_DigestVerify(ctx.get(), signature, 64, message.data(), message.size()) == 1;
}

bool blake2b512(std::span<const std::uint8_t> data, std::array<std::uint8_t, 64>& digest) {
  unsigned int length = 0;
  return EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_blake2b512(), nullptr) == 1 && length == 64;
}

}  // namespace

bool decode_base64(std::string_view text, std::string& out) {
  // Refusing empty text here also keeps the `size() - 2` and `end() - 2` below in range.
  if (text.empty() || text.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    // '=' may stand only in the last two places, and in the first of them only when another '='
    // follows: "QQ==" and "QUI=" pass, "QQ=A" does not. The loop is needed because EVP_DecodeBlock
    // itself trims surrounding whitespace.
    const bool padding = c == '=' && i >= text.size() - 2 && (i == text.size() - 1 || text[i + 1] == '=');
    if (!alphabet && !padding) return false;
  }
  std::string decoded(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (length < 0) return false;
  // EVP_DecodeBlock counts padding as decoded zero bytes: "QQ==" returns 3, and taking off its two
  // '=' leaves the one real byte. `out` is written only after this, so a failed call leaves it
  // untouched.
  const std::size_t pad = static_cast<std::size_t>(std::count(text.end() - 2, text.end(), '='));
  decoded.resize(static_cast<std::size_t>(length) - pad);
  out = std::move(decoded);
  return true;
}

std::variant<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view text) {
  std::string key_line(text);
  std::string file;
  // A bare key line is valid base64 too, but it does not decode to the comment prefix, so it falls
  // through with `key_line` still holding the original text.
  if (decode_base64(text, file) && file.starts_with(kUntrusted)) {
    const auto lines = lines_of(file);
    if (lines.size() < 2) return invalid();
    key_line = std::string(lines[1]);
  }
  std::string raw;
  // 42 bytes are the 2-byte algorithm, the 8-byte key id and the 32-byte key, which gives the
  // offsets 2 and 10 below.
  if (!decode_base64(key_line, raw) || raw.size() != 42 || raw.compare(0, 2, "Ed") != 0) return invalid();
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw.data() + 2, 8);
  std::memcpy(key.key.data(), raw.data() + 10, 32);
  return key;
}

std::variant<MinisignSignature, std::string> parse_minisign_signature(std::string_view text) {
  std::string file;
  if (!decode_base64(text, file)) return invalid();
  auto lines = lines_of(file);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) return invalid();
  std::string signature_raw;
  std::string global_raw;
  // 74 bytes are the 2-byte algorithm, the 8-byte key id and the 64-byte signature. The size
  // checks must come before the copies below, which read fixed lengths.
  if (!decode_base64(lines[1], signature_raw) || signature_raw.size() != 74) return invalid();
  if (!decode_base64(lines[3], global_raw) || global_raw.size() != 64) return invalid();
  MinisignSignature signature;
  // The two algorithms differ only in the case of the second letter, so this comparison must stay
  // case-sensitive.
  if (signature_raw.compare(0, 2, "ED") == 0) {
    signature.prehashed = true;
  } else if (signature_raw.compare(0, 2, "Ed") != 0) {
    return invalid();
  }
  std::memcpy(signature.key_id.data(), signature_raw.data() + 2, 8);
  std::memcpy(signature.signature.data(), signature_raw.data() + 10, 64);
  // The prefix is cut off because the global signature covers only the comment text after it.
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(signature.global_signature.data(), global_raw.data(), 64);
  return signature;
}

std::string verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                            std::span<const std::uint8_t> data) {
  const std::string failed(kSignatureFailedText);
  if (key.key_id != signature.key_id) return failed;
  if (signature.prehashed) {
    // In this mode the signed message is the 64-byte digest itself, not the data.
    std::array<std::uint8_t, 64> digest{};
    if (!blake2b512(data, digest) || !ed25519_verify(key.key, signature.signature.data(), digest)) return failed;
  } else if (!ed25519_verify(key.key, signature.signature.data(), data)) {
    return failed;
  }
  // The global signature's message is the 64 signature bytes followed directly by the comment.
  // Changing either one, or pairing the comment with another signature, makes this last check
  // fail.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (!ed25519_verify(key.key, signature.global_signature.data(), global)) return failed;
  return {};
}

bool trusted_comment_names(std::string_view comment, std::string_view version, std::string_view file) {
  const auto wanted = parse_release_version(version);
  bool file_named = false;
  bool version_named = false;
  while (true) {
    const auto tab = comment.find('\t');
    const std::string_view field = comment.substr(0, tab);
    if (field.starts_with("file:")) {
      // Assigned rather than accumulated: if a field is repeated, the last one decides.
      file_named = field.substr(5) == file;
    } else if (field.starts_with("version:")) {
      const auto named = parse_release_version(field.substr(8));
      // Comparing parsed versions lets "v1.2.3" name "1.2.3". If either side does not parse, the
      // version counts as not named.
      version_named = wanted && named && compare_versions(*named, *wanted) == 0;
    }
    if (tab == std::string_view::npos) break;
    comment.remove_prefix(tab + 1);
  }
  return file_named && version_named;
}

}  // namespace vintral::updater
