/*
 * Checks how the text output of the statistics script becomes a ServerStats and then JSON. The
 * input is plain text divided by ===NAME=== marker lines, so no server is involved. Each case
 * parses one string and looks at the fields it is about. A field whose section is absent or
 * unusable keeps its default: 0 for numbers, an empty uptime and "Linux" as the system name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ssh/server_stats.h"

namespace vintral::ssh {
namespace {

// Output captured from a Debian 12 server.
constexpr std::string_view kCaptured =
    "===CPU===\n"
    "%Cpu(s):  3.1 us, 38.6 sy,  0.0 ni,  2.4 id,  0.0 wa,  0.0 hi,  0.0 si,  0.0 st \n"
    "===MEM===\n"
    "               total        used        free      shared  buff/cache   available\n"
    "Mem:     25274449920  4109647872 18923761664    13017088  2575556608 21164802048\n"
    "Swap:              0           0           0\n"
    "===DISK===\n"
    "/dev/vda       270553174016 20279005184 82466275328  20% /\n"
    "===LOAD===\n"
    "15.41 8.18 3.63 14/264 23977\n"
    "===UPTIME===\n"
    "up 18 minutes\n"
    "===OS===\n"
    "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";

TEST(ServerStatsParser, ReadsEverySectionOfATypicalServer) {
  const ServerStats s = parse_server_stats(kCaptured);
  // The CPU figure is the "us" value alone; the 38.6 of "sy" is not added to it.
  EXPECT_FLOAT_EQ(s.cpu_percent, 3.1f);
  EXPECT_EQ(s.mem_total, 25274449920u);
  EXPECT_EQ(s.mem_used, 4109647872u);
  // Disk values go by position: the first number after the device is the total and the second is
  // the used part.
  EXPECT_EQ(s.disk_total, 270553174016u);
  EXPECT_EQ(s.disk_used, 20279005184u);
  EXPECT_FLOAT_EQ(s.load_avg[0], 15.41f);
  EXPECT_FLOAT_EQ(s.load_avg[1], 8.18f);
  EXPECT_FLOAT_EQ(s.load_avg[2], 3.63f);
  EXPECT_EQ(s.uptime, "up 18 minutes");
  EXPECT_EQ(s.os, "Debian GNU/Linux 12 (bookworm)");
  // The whole text is compared, which fixes the key order and the short form of the numbers. The
  // float 3.1 widened to a double would otherwise print as 3.0999999046325684.
  EXPECT_EQ(server_stats_json(s).dump(),
            R"j({"cpu_percent":3.1,"mem_used":4109647872,"mem_total":25274449920,"disk_used":20279005184,)j"
            R"j("disk_total":270553174016,"load_avg":[15.41,8.18,3.63],"uptime":"up 18 minutes",)j"
            R"j("os":"Debian GNU/Linux 12 (bookworm)"})j");
}

TEST(ServerStatsParser, MissingToolsAndOddValuesKeepTheDefaults) {
  struct Case {
    std::string name;
    std::string text;
    std::function<void(const ServerStats&)> check;
  };
  // A missing PRETTY_NAME line leaves the system name at "Linux", while a line with nothing after
  // the = sets it to an empty string. A value that itself holds an = ends there, so "A=B" reads as
  // "A".
  const std::vector<Case> cases = {
      {"no top: CPU stays 0, the rest is read",
       "===CPU===\n===MEM===\n total used\nMem: 100 40 60\n===DISK===\n/dev/x 10 5 5 50% /\n===LOAD===\n1 2 3\n"
       "===UPTIME===\nup 1 hour\n===OS===\nPRETTY_NAME=\"X\"\n",
       [](const ServerStats& s) {
         // The CPU section is empty because the next marker follows at once; that must not shift
         // or stop the sections after it.
         EXPECT_EQ(s.cpu_percent, 0);
         EXPECT_EQ(s.mem_total, 100u);
         EXPECT_EQ(s.disk_used, 5u);
         EXPECT_EQ(s.os, "X");
       }},
      {"free without -b: output stops after the MEM marker", "===CPU===\n%Cpu(s): 7.5 us\n===MEM===\n",
       [](const ServerStats& s) {
         EXPECT_FLOAT_EQ(s.cpu_percent, 7.5f);
         EXPECT_EQ(s.mem_total, 0u);
         EXPECT_EQ(s.uptime, "");
         EXPECT_EQ(s.os, "Linux");
       }},
      {"no uptime -p", "===LOAD===\n0.5 0.25 0.125 1/1 1\n===UPTIME===\n",
       [](const ServerStats& s) {
         EXPECT_FLOAT_EQ(s.load_avg[2], 0.125f);
         EXPECT_EQ(s.uptime, "");
         EXPECT_EQ(s.os, "Linux");
       }},
      {"top line without any number", "===CPU===\n%Cpu(s): n/a us\n",
       [](const ServerStats& s) { EXPECT_EQ(s.cpu_percent, 0); }},
      {"= inside PRETTY_NAME cuts the value", "===OS===\nPRETTY_NAME=\"A=B\"\n",
       [](const ServerStats& s) { EXPECT_EQ(s.os, "A"); }},
      {"PRETTY_NAME with nothing after =", "===OS===\nPRETTY_NAME=\n",
       [](const ServerStats& s) { EXPECT_EQ(s.os, ""); }},
      {"DISK line with three tokens", "===DISK===\n/dev/x 10 5\n",
       [](const ServerStats& s) {
         // Both numbers are present, 10 and 5, but a line this short is not taken as a disk line
         // at all, so neither is used.
         EXPECT_EQ(s.disk_total, 0u);
         EXPECT_EQ(s.disk_used, 0u);
       }},
      {"integers: a plus sign reads, anything else is 0", "===MEM===\nMem: +77 -5\n",
       [](const ServerStats& s) {
         // The fields are unsigned: +77 reads as 77, and -5 gives 0 instead of wrapping round to a
         // huge number.
         EXPECT_EQ(s.mem_total, 77u);
         EXPECT_EQ(s.mem_used, 0u);
       }},
      {"a later section overrides an earlier one", "===UPTIME===\nup 1\n===UPTIME===\nup 2\n",
       [](const ServerStats& s) { EXPECT_EQ(s.uptime, "up 2"); }},
      {"carriage returns are not part of a line", "===UPTIME===\r\nup 3 days\r\n===OS===\r\nPRETTY_NAME=Y\r\n",
       [](const ServerStats& s) {
         EXPECT_EQ(s.uptime, "up 3 days");
         EXPECT_EQ(s.os, "Y");
       }},
      {"empty output", "",
       [](const ServerStats& s) {
         EXPECT_EQ(s.cpu_percent, 0);
         EXPECT_EQ(s.os, "Linux");
       }},
  };
  for (const auto& c : cases) {
    // The checks run inside lambdas shared by one loop, so without the trace a failure would not
    // tell which case it belongs to.
    SCOPED_TRACE(c.name);
    c.check(parse_server_stats(c.text));
  }
}

TEST(ServerStatsParser, NonFiniteNumbersBecomeNull) {
  // 1e999 is too large for a float and ends up non-finite like the spelled-out values. JSON has no
  // form for NaN or infinity, so the conversion has to give null for them.
  const ServerStats s = parse_server_stats("===CPU===\n%Cpu(s): nan us\n===LOAD===\ninf -INFINITY 1e999 1/1 1\n");
  EXPECT_TRUE(std::isnan(s.cpu_percent));
  const Json json = server_stats_json(s);
  EXPECT_TRUE(json["cpu_percent"].is_null());
  EXPECT_EQ(json["load_avg"].dump(), "[null,null,null]");
}

TEST(ServerStatsParser, ScriptIsTheFixedLine) {
  // The length acts as a simple alarm for edits to the script, and the next check keeps it a
  // single command line.
  EXPECT_EQ(kStatsScript.size(), 346u);
  EXPECT_EQ(kStatsScript.find('\n'), std::string_view::npos);
}

}  // namespace
}  // namespace vintral::ssh
