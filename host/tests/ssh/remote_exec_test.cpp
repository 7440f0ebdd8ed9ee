/*
 * Runs commands, reads statistics and disconnects over a live SSH session, all through call(),
 * which takes a command name and JSON arguments. Tests that need a session make a fresh id,
 * connect with a password and pass that id along with their calls. A result holds an ok flag and a
 * value, which is either the answer or the error text. The last test never connects and checks
 * what an unknown id gives.
 */
#include <gtest/gtest.h>

#include "ssh_test_support.h"

namespace vintral::ssh::testing {
namespace {

class SshExecTest : public SshServerTest {};

TEST_F(SshExecTest, ResultIsStandardOutputOrElseStandardError) {
  const auto id = new_id();
  ASSERT_TRUE(connect_with_password(id).ok);
  struct Case {
    std::string command;
    bool ok;
    std::string text;
  };
  // Standard error is returned only when standard output is empty, so the third case yields just
  // "out". The length 8 in the last case keeps the NUL and the "b" behind it; without it the
  // string would end at "echo a".
  const std::vector<Case> cases = {
      {"echo out", true, "out\n"},
      {"echo err >&2", true, "err\n"},
      {"echo out; echo err >&2", true, "out\n"},
      {"true", true, ""},
      {"printf '\\377'", false, "Read failed: stream did not contain valid UTF-8"},
      {"printf '\\377' >&2", false, "Stderr read failed: stream did not contain valid UTF-8"},
      {std::string("echo a\0b", 8), false, "Exec failed: text holds a NUL character"},
  };
  // The cases share one session, so each one also shows that the one before it, even a failed one,
  // left the session usable.
  for (const auto& c : cases) {
    auto result = call("ssh_execute", Json{{"id", id}, {"command", c.command}});
    EXPECT_EQ(result.ok, c.ok) << c.command;
    EXPECT_EQ(result.value, c.text) << c.command;
  }
}

TEST_F(SshExecTest, MegabytesOnStandardErrorDoNotStall) {
  const auto id = new_id();
  ASSERT_TRUE(connect_with_password(id).ok);
  // All 3 MiB go to standard error before anything reaches standard output. A reader that drained
  // only standard output would let the channel window fill, and the command would block before its
  // echo.
  auto result = call("ssh_execute", Json{{"id", id}, {"command", "head -c 3145728 /dev/zero | tr '\\0' e >&2; echo done"}});
  EXPECT_EQ(result.value, "done\n");
  auto only_err = call("ssh_execute", Json{{"id", id}, {"command", "head -c 3145728 /dev/zero | tr '\\0' e >&2"}});
  ASSERT_TRUE(only_err.ok);
  EXPECT_EQ(only_err.value.get<std::string>().size(), 3145728u);
}

TEST_F(SshExecTest, StatisticsOfTheRealServer) {
  const auto id = new_id();
  ASSERT_TRUE(connect_with_password(id).ok);
  auto result = call("ssh_get_stats", Json{{"id", id}});
  ASSERT_TRUE(result.ok) << result.value;
  const Json& stats = result.value;
  std::vector<std::string> keys;
  for (const auto& item : stats.items()) keys.push_back(item.key());
  // The order counts too: these keys are not alphabetical, so the JSON type has to keep them as
  // they were inserted.
  EXPECT_EQ(keys, (std::vector<std::string>{"cpu_percent", "mem_used", "mem_total", "disk_used", "disk_total",
                                            "load_avg", "uptime", "os"}));
  EXPECT_GT(stats["mem_total"].get<std::uint64_t>(), 0u);
  EXPECT_GT(stats["disk_total"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(stats["load_avg"].size(), 3u);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(stats["uptime"].get<std::string>().rfind("up ", 0), 0u) << stats;
  EXPECT_NE(stats["os"], "");
}

TEST_F(SshExecTest, DisconnectRemovesTheSessionAndForgetsUnknownIds) {
  const auto id = new_id();
  ASSERT_TRUE(connect_with_password(id).ok);
  // The second round disconnects an id that is already gone and must get the same successful null.
  for (int i = 0; i < 2; ++i) {
    auto result = call("ssh_disconnect", Json{{"id", id}});
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.value.is_null());
  }
  EXPECT_EQ(call("ssh_is_connected", Json{{"id", id}}).value, false);
  EXPECT_TRUE(call("ssh_disconnect", Json{{"id", "never-there"}}).value.is_null());
}

TEST_F(SshExecTest, EveryCommandOnAnUnknownSessionFails) {
  const std::vector<std::pair<std::string, Json>> calls = {
      {"ssh_execute", {{"id", "nope"}, {"command", "true"}}},
      {"ssh_get_stats", {{"id", "nope"}}},
      {"ssh_shell_open", {{"id", "nope"}}},
      {"ssh_shell_write", {{"id", "nope"}, {"data", "x"}}},
      {"ssh_shell_resize", {{"id", "nope"}, {"cols", 80}, {"rows", 24}}},
  };
  for (const auto& [name, args] : calls) {
    auto result = call(name, args);
    EXPECT_FALSE(result.ok) << name;
    EXPECT_EQ(result.value, "Session not found") << name;
  }
}

}  // namespace
}  // namespace vintral::ssh::testing
