#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <future>
#include <map>
#include <sys/stat.h>

#include "ssh/shell_flow.h"

#include "ssh_test_support.h"

#include <fmt/format.h>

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

// The idle reader waits without a time limit. Output that arrives while a command has the session
// may be read off the socket by that command into the library's buffers, where the socket no
// longer shows it: the reader still emits it once the command is done, with no further traffic.
TEST_F(SshShellTest, OutputReadAheadByACommandStillArrives) {
  const auto id = new_id();
  open_shell(id);
  write(id, "stty -echo; sleep 1; echo late-$((2*21))\n");
  EXPECT_EQ(call("ssh_execute", Json{{"id", id}, {"command", "sleep 2; echo exec"}}).value, "exec\n");
  EXPECT_TRUE(recorder_->wait_for_shell_text(id, "late-42", 5s));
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
  // The page is told, with no failure, and later keys are refused rather than lost.
  const auto ended = recorder_->events("ssh-shell-ended-" + id);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].payload, (Json{{"sessionId", id}, {"reason", ""}}));
  EXPECT_EQ(call("ssh_shell_write", Json{{"id", id}, {"data", "ls\n"}}).value, "Shell has ended");
}

TEST_F(SshShellTest, DisconnectEndsTheReader) {
  const auto id = new_id();
  open_shell(id);
  EXPECT_TRUE(call("ssh_disconnect", Json{{"id", id}}).ok);
  EXPECT_TRUE(recorder_->wait([&] { return recorder_->saw_log("SSH reader thread exited for session " + id); }));
}

TEST_F(SshShellTest, ADroppedConnectionEndsTheShellWithTheReason) {
  const auto id = new_id();
  open_shell(id);
  write(id, "echo up-$((2+2))\n");
  ASSERT_TRUE(recorder_->wait_for_shell_text(id, "up-4"));
  // The server side of this connection goes away without a word.
  write(id, "kill -9 $PPID\n");
  ASSERT_TRUE(recorder_->wait([&] { return !recorder_->events("ssh-shell-ended-" + id).empty(); }));
  const Json reason = recorder_->events("ssh-shell-ended-" + id)[0].payload["reason"];
  EXPECT_NE(reason, "") << "a dropped connection says why";
}

// A file whose 64 KiB boundaries fall at every offset inside 2-, 3- and 4-byte characters, with
// runs of mixed characters in between: cat must bring it back whole, without a replacement.
TEST_F(SshShellTest, CharactersSplitAtEveryOffsetArriveWhole) {
  const std::vector<std::string> characters = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E", "\xD7\xA1"};
  const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xD7\xA1";
  std::string content;
  for (const std::string& character : characters) {
    for (std::size_t offset = 1; offset < character.size(); ++offset) {
      const std::size_t boundary = (content.size() / 65536 + 1) * 65536;
      while (content.size() + mixed.size() + 4 < boundary - offset) content += mixed;
      content.append(boundary - offset - content.size(), 'b');
      for (int i = 0; i < 8; ++i) content += character;  // the boundary falls `offset` bytes into the first
    }
  }
  const auto file = std::filesystem::path(sshd()->workdir) / ("split-" + std::to_string(::getpid()) + ".txt");
  write_file(file, content);
  ::chmod(file.c_str(), 0644);

  const auto id = new_id();
  open_shell(id);
  write(id, "stty -echo; cat " + file.string() + "; echo; echo SPLIT-END-$((5*5))\n");
  ASSERT_TRUE(recorder_->wait_for_shell_text(id, "SPLIT-END-25", 60s));
  std::filesystem::remove(file);
  const std::string text = recorder_->shell_text(id);
  EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << "a character was split";
  EXPECT_NE(text.find(content), std::string::npos) << "the file did not come back whole";
}

// 8 MiB of lines pasted in one write into a program that echoes them: the write returns at once
// and everything comes back. Where the terminal echoes as well, the two copies interleave, and the
// kernel drops some of its own echo while the output waits on the network; the program's copy ends
// the output whole.
TEST_F(SshShellTest, LargePasteIntoAnEchoingProgramCompletes) {
  std::string paste;
  int lines = 0;
  for (; paste.size() < (8u << 20); ++lines) paste += fmt::format("paste-line-{:07d}-{:040d}\n", lines, lines);
  std::string shown;  // as the terminal shows it: every line ends in CR LF
  for (const char ch : paste) ch == '\n' ? shown += "\r\n" : shown += ch;
  const std::string last_line = fmt::format("paste-line-{:07d}-{:040d}\r\n", lines - 1, lines - 1);
  struct Case {
    std::string program;
    std::size_t copies;
  };
  for (const Case& c : {Case{"stty -echo; cat", 1}, Case{"cat", 2}}) {
    SCOPED_TRACE(c.program);
    const auto id = new_id();
    open_shell(id);
    Acknowledger acknowledger(*recorder_, id);
    // Pasted once the program reads, so the terminal is back in line mode and echoes all of it.
    write(id, "echo READY-$((7*7)); " + c.program + "\n");
    ASSERT_TRUE(recorder_->wait_for_shell_text(id, "READY-49\r\n"));
    const std::size_t start = recorder_->shell_text(id).find("READY-49\r\n") + 10;
    write(id, paste);
    const std::size_t expected = c.copies * shown.size();
    ASSERT_TRUE(recorder_->wait(
        [&] {
          const std::size_t size = recorder_->shell_size(id);
          return size >= start + expected * 99 / 100 && recorder_->shell_text(id).ends_with(last_line);
        },
        120s))
        << "got " << recorder_->shell_size(id) - start << " of " << expected << " bytes";
    const std::string text = recorder_->shell_text(id).substr(start);
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos);
    if (c.copies == 1) {
      EXPECT_TRUE(text == shown) << "the echo is not the paste";
    } else {
      EXPECT_LE(text.size(), expected);
      std::size_t pasted_lines = 0;
      for (std::size_t at = text.find("\n"); at != std::string::npos; at = text.find("\n", at + 1)) ++pasted_lines;
      EXPECT_GE(pasted_lines, static_cast<std::size_t>(lines)) << "fewer lines than the program's copy alone";
    }
    // The program still answers. Ctrl+C empties the terminal's input, so the next line waits a little.
    write(id, "\x03");
    std::this_thread::sleep_for(500ms);
    write(id, "echo AFTER-$((8*8))\n");
    EXPECT_TRUE(recorder_->wait_for_shell_text(id, "AFTER-64\r\n", 60s));
  }
}

// Output the page has not acknowledged stops being read at the bound; keys still reach the
// program meanwhile, and output goes on once the page catches up.
TEST_F(SshShellTest, UnacknowledgedOutputStopsAtTheBound) {
  const auto id = new_id();
  open_shell(id);
  write(id, "yes flood-line-of-some-length\n");
  ASSERT_TRUE(recorder_->wait_for_shell_text(id, "flood-line-of-some-length\r\nflood"));
  std::size_t received = 0;
  for (int settled = 0; settled < 5;) {  // until nothing more arrives for half a second
    std::this_thread::sleep_for(100ms);
    const std::size_t now = recorder_->shell_text(id).size();
    settled = now == received ? settled + 1 : 0;
    received = now;
  }
  EXPECT_GE(received, ShellFlow::kHighMark);
  EXPECT_LE(received, ShellFlow::kHighMark + 2 * 65536);

  write(id, "\x03");  // held back behind nothing: the program stops while its output is still waiting
  write(id, "echo STOPPED-$((4*4))\n");
  Acknowledger acknowledger(*recorder_, id);
  EXPECT_TRUE(recorder_->wait_for_shell_text(id, "STOPPED-16\r\n", 60s));
}

TEST_F(SshShellTest, ReattachingMarksTheSeamInTheOutput) {
  const auto id = new_id();
  open_shell(id);
  write(id, "echo before-$((1+1))\n");
  ASSERT_TRUE(recorder_->wait_for_shell_text(id, "before-2"));
  const std::size_t events_before = recorder_->events("ssh-data-" + id).size();
  const auto again = call("ssh_shell_open", Json{{"id", id}});
  ASSERT_TRUE(again.ok);
  EXPECT_NE(again.value.get<std::string>().find("before-2"), std::string::npos);
  write(id, "echo after-$((1+2))\n");
  ASSERT_TRUE(recorder_->wait_for_shell_text(id, "after-3"));
  const auto events = recorder_->events("ssh-data-" + id);
  std::size_t seam = events.size();
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].payload == Json{{"seam", true}}) seam = i;
  }
  ASSERT_GE(seam, events_before) << "no seam, or one before output that the scrollback holds";
  std::string after;
  for (std::size_t i = seam + 1; i < events.size(); ++i) after += events[i].payload.get<std::string>();
  EXPECT_EQ(after.find("before-2"), std::string::npos);
  EXPECT_NE(after.find("after-3"), std::string::npos);
}

TEST_F(SshShellTest, WriteAndResizeNeedAnOpenShell) {
  const auto id = new_id();
  ASSERT_TRUE(connect_with_password(id).ok);
  EXPECT_EQ(call("ssh_shell_write", Json{{"id", id}, {"data", "x"}}).value, "Shell not open");
  EXPECT_EQ(call("ssh_shell_resize", Json{{"id", id}, {"cols", 1}, {"rows", 1}}).value, "Shell not open");
  EXPECT_EQ(call("ssh_shell_ack", Json{{"id", id}, {"chars", 1}}).value, "Shell not open");
  EXPECT_EQ(call("ssh_shell_ack", Json{{"id", "nobody"}, {"chars", 1}}).value, "Session not found");
}

}  // namespace
}  // namespace vintral::ssh::testing
