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
  struct Case {
    std::string bytes;
    std::size_t tail;
  };
  const std::vector<Case> cases = {
      {"abc", 0},
      {"", 0},
      {"a\xE2", 1},
      {"a\xE2\x82", 2},
      {"a\xE2\x82\xAC", 0},
      {"\xF0\x9D\x84", 3},
      {"a\xFF", 0},  // invalid, not unfinished
      {"a\xE2" "b", 0},
      // A complete character just before the unfinished one must not hide it.
      {"a\xC3\xA9\xE2", 1},
      {"a\xD7\xA1\xD7", 1},
      {"\xC3\xA9\xC3", 1},
      {"\xE2\x82\xAC\xF0\x9D", 2},
      {"\xF0\x9D\x84\x9E\xF0", 1},
      {"\xC3\xA9", 0},
      {"\xE2\x82\xE2", 1},  // a broken sequence followed by a new start
  };
  for (const auto& c : cases) EXPECT_EQ(incomplete_utf8_tail(c.bytes), c.tail) << testing::PrintToString(c.bytes);
}

// Every character width cut at every point, several characters in a row: the carry rebuilds the
// text exactly.
TEST(Utf8Text, CarryRebuildsTextCutAnywhere) {
  const std::string text = "a\xC3\xA9\xD7\xA1\xE2\x82\xAC\xF0\x9D\x84\x9E\xC3\xA9\xE2\x82\xAC" "z";
  for (std::size_t step = 1; step <= 5; ++step) {
    std::string carried, shown;
    for (std::size_t at = 0; at < text.size(); at += step) {
      carried += text.substr(at, step);
      const std::size_t carry = incomplete_utf8_tail(carried);
      shown += utf8_lossy(std::string_view(carried).substr(0, carried.size() - carry));
      carried.erase(0, carried.size() - carry);
    }
    EXPECT_EQ(shown + utf8_lossy(carried), text) << "cut every " << step << " bytes";
  }
}

TEST(Utf8Text, ErrorsNameTheIndex) {
  EXPECT_EQ(utf8_error("fine \xE2\x82\xAC"), std::nullopt);
  EXPECT_EQ(utf8_error("ab\xFF"), "invalid utf-8 sequence of 1 bytes from index 2");
  EXPECT_EQ(utf8_error("ab\xE2\x82" "c"), "invalid utf-8 sequence of 2 bytes from index 2");
  EXPECT_EQ(utf8_error("ab\xE2\x82"), "incomplete utf-8 byte sequence from index 2");
}

}  // namespace
}  // namespace vintral::ssh
