/*
 * Feeds texts to parse_request_json, which returns a variant: the parsed Json, or a string with
 * the reason for refusal. Each test checks which alternative is held before reading it. Covered
 * are the nesting limit, the order of keys, repeated keys, malformed text and the exact round trip
 * of values.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/request_json.h"

namespace vintral {
namespace {

std::string nested(std::size_t depth, char open, char close, const std::string& inner) {
  std::string text;
  // An object level takes five characters to open and one to close, an array level one and one,
  // hence 6 and 2.
  text.reserve(depth * (open == '{' ? 6 : 2) + inner.size());
  for (std::size_t i = 0; i < depth; ++i) text += open == '{' ? std::string("{\"a\":") : std::string(1, open);
  text += inner;
  text.append(depth, close);
  return text;
}

TEST(RequestJson, DepthUpToTheLimitIsReadAndBeyondItRefused) {
  const std::string too_deep = "nested deeper than 128 levels";
  struct Case {
    std::size_t depth;
    bool read;
  };
  // 128 and 129 sit on either side of the limit; a reader that recursed once per level would need
  // a million nested calls for the last case.
  for (const Case& c : {Case{1, true}, Case{10, true}, Case{128, true}, Case{129, false}, Case{10'000, false},
                        Case{1'000'000, false}}) {
    for (const auto& [open, close] : {std::pair{'[', ']'}, std::pair{'{', '}'}}) {
      SCOPED_TRACE(std::to_string(c.depth) + open);
      auto parsed = parse_request_json(nested(c.depth, open, close, "1"));
      if (c.read) {
        ASSERT_TRUE(std::holds_alternative<Json>(parsed)) << std::get<std::string>(parsed);
        const Json* at = &std::get<Json>(parsed);
        // Steps down one level per round, so after depth steps it stands on the innermost value,
        // 1.
        for (std::size_t i = 0; i < c.depth; ++i) at = open == '[' ? &(*at)[0] : &(*at)["a"];
        EXPECT_EQ(*at, 1);
      } else {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), too_deep);
      }
    }
  }
  // Brackets inside texts are not nesting.
  auto quoted = parse_request_json("[\"" + std::string(1000, '[') + "\"]");
  ASSERT_TRUE(std::holds_alternative<Json>(quoted));
}

TEST(RequestJson, ManyKeysKeepTheirOrderAndRepeatedKeysTheirFirstPlace) {
  for (std::size_t count : {std::size_t{3}, std::size_t{100'000}}) {
    SCOPED_TRACE(count);
    std::string text = "{";
    for (std::size_t i = 0; i < count; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // The loop leaves a trailing comma, so these repeats follow directly. With count 3 the keys
    // stay k0, k1, k2, while k0 becomes null and k1 "again".
    text += "\"k1\":\"again\",\"k0\":null}";
    auto parsed = parse_request_json(text);
    ASSERT_TRUE(std::holds_alternative<Json>(parsed));
    const Json& object = std::get<Json>(parsed);
    ASSERT_EQ(object.size(), count);
    EXPECT_EQ(object.begin().key(), "k0");
    EXPECT_TRUE(object.begin().value().is_null());
    EXPECT_EQ(std::next(object.begin()).key(), "k1");
    EXPECT_EQ(object["k1"], "again");
    EXPECT_EQ(object["k2"], 2);
    EXPECT_EQ((--object.end()).key(), "k" + std::to_string(count - 1));
  }
}

TEST(RequestJson, TextThatIsNotJsonIsRefusedWithTheParsersReason) {
  for (const char* text : {"", "not json", "{\"cmd\":", "[1,]", "{\"a\":1} trailing"}) {
    SCOPED_TRACE(text);
    auto parsed = parse_request_json(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_NE(std::get<std::string>(parsed).find("parse error"), std::string::npos) << std::get<std::string>(parsed);
  }
  // The value of u is the largest unsigned 64-bit number; passing through a double would change
  // its digits in the dump.
  auto values = parse_request_json(R"({"s":"é\u0000x","n":-1,"u":18446744073709551615,"f":2.5,"b":false,"z":null})");
  ASSERT_TRUE(std::holds_alternative<Json>(values));
  EXPECT_EQ(std::get<Json>(values).dump(), R"({"s":"é\u0000x","n":-1,"u":18446744073709551615,"f":2.5,"b":false,"z":null})");
}

}  // namespace
}  // namespace vintral
