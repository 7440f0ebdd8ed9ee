#include <gtest/gtest.h>

#include "ssh/utf8_text.h"

namespace vintral::ssh {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf8Text, LossyDecodingReplacesEachBrokenSequenceOnce) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"a\xFF" "b", "a" + kReplacement + "b"},
      {"\xE2\x82", kReplacement},                       // incomplete at the end: one replacement
      {"\xE2\x82" "x", kReplacement + "x"},
      {"\xF0\x9D\x84", kReplacement},
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // a surrogate is invalid byte by byte
      {"ab\xE2\x82\xAC" "cd\xFF" "ef\xC3", "ab\xE2\x82\xAC" "cd" + kReplacement + "ef" + kReplacement},  // runs around them kept
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
}

TEST(Utf8Text, IncompleteTailIsTheStartOfAnUnfinishedCharacter) {
  EXPECT_EQ(incomplete_utf8_tail("abc"), 0u);
  EXPECT_EQ(incomplete_utf8_tail("a\xE2"), 1u);
  EXPECT_EQ(incomplete_utf8_tail("a\xE2\x82"), 2u);
  EXPECT_EQ(incomplete_utf8_tail("a\xE2\x82\xAC"), 0u);
  EXPECT_EQ(incomplete_utf8_tail("\xF0\x9D\x84"), 3u);
  EXPECT_EQ(incomplete_utf8_tail("a\xFF"), 0u);       // invalid, not unfinished
  EXPECT_EQ(incomplete_utf8_tail("a\xE2" "b"), 0u);
}

TEST(Utf8Text, ErrorsNameTheIndex) {
  EXPECT_EQ(utf8_error("fine \xE2\x82\xAC"), std::nullopt);
  EXPECT_EQ(utf8_error("ab\xFF"), "invalid utf-8 sequence of 1 bytes from index 2");
  EXPECT_EQ(utf8_error("ab\xE2\x82" "c"), "invalid utf-8 sequence of 2 bytes from index 2");
  EXPECT_EQ(utf8_error("ab\xE2\x82"), "incomplete utf-8 byte sequence from index 2");
}

}  // namespace
}  // namespace vintral::ssh
