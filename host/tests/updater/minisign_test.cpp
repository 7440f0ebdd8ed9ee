/*
 * Checks signature verification from text to verdict, using keys and signatures generated during
 * the run. `check` chains the two parsers and the verifier, and the tables feed it signatures with
 * one part changed at a time. Two rejection texts are told apart: one for input that cannot be
 * read, one for readable input that does not match. The last tests cover the steps around
 * verification, namely matching a trusted comment to a release and decoding base64.
 */
#include <gtest/gtest.h>

#include <functional>

#include "test_signing.h"
#include "updater/minisign.h"
#include "updater/update_texts.h"

namespace vintral::updater {
namespace {

using testing::SignatureLines;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Parses and verifies; the rejection text, or "" when the data checks out.
std::string check(const std::string& public_key, const std::string& signature, const std::string& data) {
  // Both parsers return either a value or an error text. The key is parsed first, so a bad key is
  // reported whatever the signature looks like.
  auto key = parse_minisign_public_key(public_key);
  if (auto* error = std::get_if<std::string>(&key)) return *error;
  auto parsed = parse_minisign_signature(signature);
  if (auto* error = std::get_if<std::string>(&parsed)) return *error;
  return verify_minisign(std::get<MinisignPublicKey>(key), std::get<MinisignSignature>(parsed), bytes_of(data));
}

TEST(Minisign, VerifiesAndRefusesSignatures) {
  const auto key = testing::make_test_key();
  // A second, unrelated key pair, for signatures that are well formed but not made by `key`.
  const auto other = testing::make_test_key();
  const std::string data = "release bytes";
  const std::string comment = "timestamp:1\tfile:a.tar.gz\tversion:1.0.37";
  const std::string ok = "";
  const std::string failed(kSignatureFailedText);
  const std::string invalid(kInvalidMinisignText);

  struct Case {
    const char* name;
    std::function<std::string()> signature;
    std::string data;
    std::string expected;
  };
  // Returns a function that signs, applies one change and encodes. `change` and `prehashed` are
  // copied because they are parameters that are gone once `altered` returns, while the key, data
  // and comment outlive the table and are held by reference.
  auto altered = [&](std::function<void(SignatureLines&)> change, bool prehashed = true) {
    return [&, change, prehashed] {
      auto lines = testing::sign_lines(key, data, comment, prehashed);
      change(lines);
      return testing::encode_signature(lines);
    };
  };
  const Case cases[] = {
      {"prehashed (ED)", [&] { return testing::sign(key, data, comment, true); }, data, ok},
      {"legacy (Ed)", [&] { return testing::sign(key, data, comment, false); }, data, ok},
      {"tampered data", [&] { return testing::sign(key, data, comment); }, data + "!", failed},
      {"tampered data, legacy", [&] { return testing::sign(key, data, comment, false); }, "Release bytes", failed},
      {"another key", [&] { return testing::sign(other, data, comment); }, data, failed},
      {"another key under this key's id", altered([&](SignatureLines& l) {
         // Bytes 2 to 9 hold the key id, after the two algorithm letters. With the id replaced,
         // the lookup by id matches and the refusal has to come from checking the signatures.
         std::string raw;
         decode_base64(testing::sign_lines(other, data, comment).signature, raw);
         raw.replace(2, 8, reinterpret_cast<const char*>(key.id.data()), 8);
         l.signature = testing::base64(raw);
       }), data, failed},
      {"tampered trusted comment", altered([](SignatureLines& l) { l.trusted = "trusted comment: timestamp:1\tfile:a.tar.gz\tversion:9.9.9"; }), data, failed},
      {"bad global signature", altered([&](SignatureLines& l) { l.global = testing::base64(std::string(64, '\1')); }), data, failed},
      {"global signature of another comment", altered([&](SignatureLines& l) {
         // Ed25519 is deterministic, so the data signature is the same in both sets and only the
         // comment under the global signature differs.
         l.global = testing::sign_lines(key, data, "other").global;
       }), data, failed},
      {"unknown algorithm", altered([](SignatureLines& l) {
         // Byte 1 is the second algorithm letter, so "ED" becomes "EX" while the length and key id
         // stay valid.
         std::string raw;
         decode_base64(l.signature, raw);
         raw[1] = 'X';
         l.signature = testing::base64(raw);
       }), data, invalid},
      {"short signature line", altered([](SignatureLines& l) { l.signature = l.signature.substr(0, 40); }), data, invalid},
      {"signature line not base64", altered([](SignatureLines& l) { l.signature[5] = '*'; }), data, invalid},
      {"missing trusted comment label", altered([](SignatureLines& l) { l.trusted = l.trusted.substr(9); }), data, invalid},
      {"missing untrusted comment", altered([](SignatureLines& l) { l.untrusted = "comment"; }), data, invalid},
      {"not base64 at all", [] { return std::string("not base64!"); }, data, invalid},
      {"three lines", [&] {
         // The global signature line is left out, and the other three are intact.
         auto l = testing::sign_lines(key, data, comment);
         return testing::base64(l.untrusted + "\n" + l.signature + "\n" + l.trusted + "\n");
       }, data, invalid},
      {"empty", [] { return std::string(); }, data, invalid},
  };
  for (const auto& c : cases) EXPECT_EQ(check(key.public_key_setting, c.signature(), c.data), c.expected) << c.name;
}

TEST(Minisign, ReadsThePublicKeySetting) {
  const auto key = testing::make_test_key();
  EXPECT_EQ(key.public_key_setting.size(), 152u);  // the key file's two lines, encoded
  const std::string signature = testing::sign(key, "x", "c");
  EXPECT_EQ(check(key.public_key_setting, signature, "x"), "");
  std::string file;
  ASSERT_TRUE(decode_base64(key.public_key_setting, file));
  // The key line encodes 2 + 8 + 32 = 42 bytes, hence exactly 56 characters without padding.
  const std::string key_line = file.substr(file.find('\n') + 1, 56);
  EXPECT_EQ(check(key_line, signature, "x"), "") << "the bare key line";
  // Cut to 148 characters, the setting still decodes, but to 111 of 113 bytes, so the key line
  // loses its last character. The 42 bytes of 'E' have a key's length but start with "EE" instead
  // of "Ed".
  for (const std::string& bad : {std::string(), std::string("RWQ"), key.public_key_setting.substr(0, 148),
                                 testing::base64("untrusted comment: x\n"), testing::base64(std::string(42, 'E'))})
    EXPECT_EQ(check(bad, signature, "x"), kInvalidMinisignText) << bad;
}

TEST(Minisign, TrustedCommentMustNameTheReleaseVersionAndFile) {
  struct Case {
    const char* comment;
    bool names;
  };
  // Fields are split at tabs and may come in any order. A leading "v" on the version is accepted,
  // but the file name has to match in full, so a ".old" suffix fails, as do fields separated by a
  // space.
  const Case cases[] = {
      {"timestamp:1765000000\tfile:vintral-1.0.37-linux-x86_64.tar.gz\tversion:1.0.37", true},
      {"version:v1.0.37\tfile:vintral-1.0.37-linux-x86_64.tar.gz", true},
      {"timestamp:1765000000\tfile:vintral-1.0.36-linux-x86_64.tar.gz\tversion:1.0.36", false},  // an older release replayed
      {"timestamp:1765000000\tfile:vintral-1.0.37-linux-x86_64.tar.gz", false},
      {"version:1.0.37", false},
      {"file:vintral-1.0.37-linux-x86_64.tar.gz version:1.0.37", false},
      {"file:vintral-1.0.37-linux-x86_64.tar.gz.old\tversion:1.0.37", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trusted_comment_names(c.comment, "1.0.37", "vintral-1.0.37-linux-x86_64.tar.gz"), c.names) << c.comment;
}

TEST(Minisign, DecodesStrictBase64) {
  std::string out;
  for (auto [text, decoded] : {std::pair{"YQ==", "a"}, {"YWI=", "ab"}, {"YWJj", "abc"}}) {
    ASSERT_TRUE(decode_base64(text, out)) << text;
    EXPECT_EQ(out, decoded);
  }
  // Nothing is skipped or repaired: whitespace, a missing pad, padding before the end and the
  // empty text are refused. "Y===" fails because one character carries six bits, less than a byte.
  for (const char* text : {"", "YQ=", "Y===", "YQ==YQ==", "Y Q==", "YQ=a", "YWJj\n"}) EXPECT_FALSE(decode_base64(text, out)) << text;
}

}  // namespace
}  // namespace vintral::updater
