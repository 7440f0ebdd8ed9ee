#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/keychain/secret_codec.h"

namespace vintral::keychain {
namespace {

TEST(SecretCodecTest, Utf16LengthCountsCodeUnitsAndRefusesMalformedUtf8) {
  struct Case {
    const char* name;
    std::string utf8;
    std::optional<std::size_t> units;
  };
  const std::vector<Case> cases = {
      {"empty", "", 0},
      {"ASCII", "abc", 3},
      {"two-, three- and four-byte characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 4},
      {"highest code point", "\xF4\x8F\xBF\xBF", 2},
      {"embedded NUL is a character", std::string("a\0b", 3), 3},
      {"overlong form", "\xC0\xAF", std::nullopt},
      {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
      {"truncated sequence at the end", "ab\xE2\x82", std::nullopt},
      {"stray continuation byte", "a\x80z", std::nullopt},
      {"lead byte followed by ASCII", "\xC3z", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16_length(c.utf8), c.units);
    SecretBytes bytes;
    EXPECT_EQ(encode_utf16le(c.utf8, bytes), c.units.has_value());
    if (c.units) {
      EXPECT_EQ(bytes.size(), *c.units * 2);
    }
  }
}

TEST(SecretCodecTest, EncodeThenDecodeGivesTheSameText) {
  const std::string text = std::string("pa\0ss ", 6) + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
  SecretBytes bytes;
  ASSERT_TRUE(encode_utf16le(text, bytes));
  std::string decoded;
  ASSERT_TRUE(decode_utf16le(bytes.data(), bytes.size(), decoded));
  EXPECT_EQ(decoded, text);
  EXPECT_EQ(utf8_to_utf16(text)->size(), bytes.size() / 2);
}

}  // namespace
}  // namespace vintral::keychain
