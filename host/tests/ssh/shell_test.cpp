#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "ssh_test_support.h"

namespace vintral::ssh::testing {
namespace {

using namespace std::chrono_literals;

class SshShellTest : public SshServerTest {
 protected:
  void write(const std::string& id, const std::string& data) {
    auto result = call("ssh_shell_write", Json{{"id", id}, {"data", data}});
    ASSERT_TRUE(result.ok) << result.value;
    EXPECT_TRUE(result.value.is_null());
  }
};

TEST_F(SshShellTest, OutputStreamsAndReopeningReturnsTheScrollback) {
  const auto id = new_id();
  open_shell(id);
  write(id, "echo one-$((40+2))\n");
  ASSERT_TRUE(recorder_->wait_for_shell_text(id, "one-42"));
  auto again = call("ssh_shell_open", Json{{"id", id}});
  ASSERT_TRUE(again.ok);
  EXPECT_NE(again.value.get<std::string>().find("one-42"), std::string::npos);
  write(id, "");  // nothing to send is fine
}

TEST_F(SshShellTest, ResizeReachesTheTerminal) {
  const auto id = new_id();
  open_shell(id);
  auto resized = call("ssh_shell_resize", Json{{"id", id}, {"cols", 132}, {"rows", 50}});
  ASSERT_TRUE(resized.ok) << resized.value;
  write(id, "stty size\n");
  EXPECT_TRUE(recorder_->wait_for_shell_text(id, "50 132"));
}

TEST_F(SshShellTest, MultiByteCharactersArriveWholeAcrossChunkEdges) {
  const auto id = new_id();
  open_shell(id);
  // 3-byte and 4-byte characters, 20,000 of them: chunk edges of 4,096 bytes fall inside many.
  // Written as octal escapes so the echoed command line holds none of them.
  write(id, "stty -echo; for i in $(seq 1 5000); do printf '\\342\\202\\254\\360\\235\\204\\236'; done; "
            "printf '\\nDONE\\n'\n");
  ASSERT_TRUE(recorder_->wait_for_shell_text(id, "DONE\r\n", 60s));
  const std::string text = recorder_->shell_text(id);
  EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << "a character was split";
  std::size_t euros = 0;
  for (auto at = text.find("€𝄞"); at != std::string::npos; at = text.find("€𝄞", at + 1)) ++euros;
  EXPECT_EQ(euros, 5000u);
}

TEST_F(SshShellTest, OutputKeepsStreamingWhileOtherCommandsRun) {
  const auto id = new_id();
  open_shell(id);
  write(id, "stty -echo; for i in $(seq 1 2000); do echo line$i; done; echo FINISHED-$((3*3))\n");
  for (int round = 0; round < 5; ++round) {
    write(id, " ");
    EXPECT_EQ(call("ssh_execute", Json{{"id", id}, {"command", "echo exec"}}).value, "exec\n");
    EXPECT_TRUE(call("ssh_get_stats", Json{{"id", id}}).ok);
  }
  ASSERT_TRUE(recorder_->wait_for_shell_text(id, "FINISHED-9", 60s));
  // Every line, in order, once.
  const std::string text = recorder_->shell_text(id);
  std::size_t from = 0;
  for (int i = 1; i <= 2000; ++i) {
    const std::string line = "line" + std::to_string(i) + "\r\n";
    const auto at = text.find(line, from);
    ASSERT_NE(at, std::string::npos) << "missing " << line << " after: " << text.substr(from > 200 ? from - 200 : 0, 400);
    from = at + line.size();
  }
  // Streaming goes on afterwards.
  write(id, "echo after-$((1+1))\n");
  EXPECT_TRUE(recorder_->wait_for_shell_text(id, "after-2"));
}

TEST_F(SshShellTest, ScrollbackKeepsTheLastBytes) {
  const auto id = new_id();
  open_shell(id);
  write(id, "stty -echo; head -c 300000 /dev/zero | tr '\\0' a; echo; echo TAIL-$((6*7))\n");
  ASSERT_TRUE(recorder_->wait_for_shell_text(id, "TAIL-42", 60s));
  const std::string scrollback = call("ssh_shell_open", Json{{"id", id}}).value.get<std::string>();
  EXPECT_EQ(scrollback.size(), 262'144u);
  EXPECT_NE(scrollback.find("TAIL-42"), std::string::npos);
}

TEST_F(SshShellTest, ExitEndsTheReader) {
  const auto id = new_id();
  open_shell(id);
  write(id, "exit\n");
  EXPECT_TRUE(recorder_->wait([&] { return recorder_->saw_log("SSH reader thread exited for session " + id); }));
  EXPECT_EQ(call("ssh_is_connected", Json{{"id", id}}).value, true);
}

TEST_F(SshShellTest, DisconnectEndsTheReader) {
  const auto id = new_id();
  open_shell(id);
  EXPECT_TRUE(call("ssh_disconnect", Json{{"id", id}}).ok);
  EXPECT_TRUE(recorder_->wait([&] { return recorder_->saw_log("SSH reader thread exited for session " + id); }));
}

TEST_F(SshShellTest, WriteAndResizeNeedAnOpenShell) {
  const auto id = new_id();
  ASSERT_TRUE(connect_with_password(id).ok);
  EXPECT_EQ(call("ssh_shell_write", Json{{"id", id}, {"data", "x"}}).value, "Shell not open");
  EXPECT_EQ(call("ssh_shell_resize", Json{{"id", id}, {"cols", 1}, {"rows", 1}}).value, "Shell not open");
}

}  // namespace
}  // namespace vintral::ssh::testing
