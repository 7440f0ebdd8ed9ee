#include <gtest/gtest.h>

#include "shell/launch/desktop_handlers.h"
#include "shell/launch/launch_texts.h"

namespace vintral::launch {
namespace {

TEST(PercentEncode, KeepsUnreservedAndEncodesEveryOtherByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"ops team", "ops%20team"},
      {"a@b:c/d%e", "a%40b%3Ac%2Fd%25e"},
      {"é", "%C3%A9"},
      {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_encode(in), out) << in;
}

TEST(SanitizeHostForFileName, OneDashPerCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"10.0.0.5", "10-0-0-5"},
      {"db_01.lan", "db-01-lan"},
      {"Host9", "Host9"},
      {"café", "caf-"},                 // two bytes, one character
      {"日本.jp", "---jp"},             // three-byte characters
      {"\xF0\x9F\x98\x80x", "-x"},      // four-byte character
      {"a\xFF\xC3z", "a--z"},           // bytes that are not UTF-8 count one each
      {"\xED\xA0\x80", "---"},          // an encoded surrogate is not a character
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(sanitize_host_for_file_name(in), out) << in;
}

TEST(PlainHost, AcceptsNamesAndAddressesOnly) {
  for (const char* ok : {"10.0.0.5", "db-01.lan", "my_host", "[::1]", "fe80::1", "H"}) EXPECT_TRUE(is_plain_host(ok)) << ok;
  for (const char* bad : {"", "a b", "x&y", "\"q\"", "h'ost", "a;b", "a/b", "a@b", "a\nb", "caf\xC3\xA9", "-%41"})
    EXPECT_FALSE(is_plain_host(bad)) << bad;
}

TEST(VncUrl, CredentialsPartByWhatIsGiven) {
  using O = std::optional<std::string>;
  const struct {
    O user, password;
    const char* url;
  } cases[] = {
      {std::nullopt, std::nullopt, "vnc://10.0.0.5:5900"},
      {std::nullopt, O("secret"), "vnc://10.0.0.5:5900"},
      {O(""), O("secret"), "vnc://10.0.0.5:5900"},
      {O("ops team"), std::nullopt, "vnc://ops%20team@10.0.0.5:5900"},
      {O("ops"), O(""), "vnc://ops@10.0.0.5:5900"},
      {O("a@b"), O("p:w/%"), "vnc://a%40b:p%3Aw%2F%25@10.0.0.5:5900"},
  };
  for (const auto& c : cases) EXPECT_EQ(vnc_url("10.0.0.5", 5900, c.user, c.password), c.url);
  EXPECT_EQ(vnc_url("[::1]", 0, std::nullopt, std::nullopt), "vnc://[::1]:0");
}

TEST(RdpFile, EightLinesEndedByLineFeeds) {
  EXPECT_EQ(rdp_file_text("10.0.0.5", 3389, ""),
            "full address:s:10.0.0.5:3389\n"
            "username:s:\n"
            "prompt for credentials:i:1\n"
            "desktopwidth:i:1920\n"
            "desktopheight:i:1080\n"
            "session bpp:i:32\n"
            "autoreconnection enabled:i:1\n"
            "bitmapcachepersistenable:i:1\n");
  EXPECT_EQ(rdp_file_name("10.0.0.5", 1700000000123), "vintral-10-0-0-5-1700000000123.rdp");
  EXPECT_EQ(rdp_file_name("é", 0), "vintral---0.rdp");
}

TEST(RdpFile, RefusesTextThatWouldAddLinesOrIsNoPlainHost) {
  EXPECT_EQ(rdp_file_refusal("10.0.0.5", "ops team"), std::nullopt);
  EXPECT_EQ(rdp_file_refusal("10.0.0.5", "ops\nalternate shell:s:calc"), "the user name holds control characters");
  EXPECT_EQ(rdp_file_refusal("10.0.0.5", std::string("a\0b", 3)), "the user name holds control characters");
  EXPECT_EQ(rdp_file_refusal("10.0.0.5", "tab\there"), "the user name holds control characters");
  EXPECT_EQ(rdp_file_refusal("h\r\nusername:s:x", "ops"), "the host is not a plain host name or address");
  EXPECT_EQ(rdp_file_refusal("", "ops"), "the host is not a plain host name or address");
}

TEST(WallClock, MillisecondsSinceTheEpoch) {
  const auto now = wall_clock_millis();
  EXPECT_GT(now, 1'600'000'000'000u);
  EXPECT_LT(now, 4'000'000'000'000u);
}

TEST(VncHandler, PasswordOnlyForHandlersThatTakeUrisOverTheBus) {
  const struct {
    bool activatable;
    const char* id;
    bool bus;
    bool expected;
  } cases[] = {
      {true, "org.example.Viewer.desktop", true, true},
      {true, "org.example.Viewer.desktop", false, false},
      {false, "org.example.Viewer.desktop", true, false},
      {true, "viewer.desktop", true, false},          // one element is no bus name
      {true, "org.example.Viewer", true, false},      // no .desktop id
      {true, ".desktop", true, false},
      {true, "org.example-1.Viewer.desktop", true, true},
  };
  for (const auto& c : cases) EXPECT_EQ(takes_uris_over_dbus(c.activatable, c.id, c.bus), c.expected) << c.id;
}

}  // namespace
}  // namespace vintral::launch
