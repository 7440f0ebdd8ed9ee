/*
 * Two processes record host names in one known hosts file at the same time, and afterwards every
 * name of both must still be there. The parent test starts this same test binary twice, filtered
 * to the writer test, and gives each copy its own name prefix through an environment variable.
 * Each writer makes one handshake and records its names in a loop. The parent waits for both to
 * exit cleanly before it reads the file, so it sees the finished result.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ssh/known_hosts.h"
#include "ssh/ssh_connection.h"
#include "ssh/tcp_connect.h"
#include "ssh_test_support.h"

extern char** environ;

namespace vintral::ssh::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kNamesPerProcess = 40;
constexpr const char* kWriterVariable = "VINTRAL_TEST_KNOWN_HOSTS_WRITER";

// Run only as a child of the test below: records kNamesPerProcess names under its prefix, using
// the key of one handshake with the fixture server.
TEST(KnownHostsWriter, RecordsNamesForTheParent) {
  const char* prefix = std::getenv(kWriterVariable);
  // An ordinary run of the whole suite has no prefix set, so the writer is skipped there and adds
  // nothing.
  if (prefix == nullptr) GTEST_SKIP() << "started by the two-process test only";
  REQUIRE_SSHD();
  TcpConnectResult tcp = tcp_connect(sshd()->host, sshd()->port, SshTimings{});
  ASSERT_GE(tcp.socket, 0) << tcp.error;
  ensure_library_started();
  SshConnection connection(libssh2_session_init(), tcp.socket);
  ASSERT_EQ(libssh2_session_handshake(connection.session, tcp.socket), 0);
  for (int i = 0; i < kNamesPerProcess; ++i) {
    const auto failure = verify_host_key(connection.session, std::string(prefix) + std::to_string(i), sshd()->port);
    ASSERT_FALSE(failure.has_value()) << *failure;
  }
}

class KnownHostsTest : public SshServerTest {};

TEST_F(KnownHostsTest, TwoProcessesRecordingAtOnceKeepEveryEntry) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  std::vector<pid_t> children;
  for (const std::string prefix : {"first-", "second-"}) {
    std::vector<std::string> env_text;
    // The environment given to posix_spawn replaces the inherited one, so the current variables
    // are copied and the prefix is added to them.
    for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
    env_text.push_back(std::string(kWriterVariable) + "=" + prefix);
    std::vector<char*> envp;
    // These pointers lead into env_text, so it must be complete by now: a later push_back could
    // move the strings and leave the pointers dangling.
    for (auto& text : env_text) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = self.string(), filter = "--gtest_filter=KnownHostsWriter.*";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    children.push_back(pid);
  }
  // Waiting starts only after both children are running; waiting inside the loop above would run
  // them one after the other.
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << pid << " failed";
  }
  std::set<std::string> names;
  std::istringstream lines(read_file(known_hosts_));
  // Only the text before the first space is kept, and the set counts a repeated name once, so 2 *
  // 40 = 80 distinct names are expected.
  for (std::string line; std::getline(lines, line);) names.insert(line.substr(0, line.find(' ')));
  EXPECT_EQ(names.size(), 2u * kNamesPerProcess);
  for (const std::string prefix : {"first-", "second-"}) {
    for (int i = 0; i < kNamesPerProcess; ++i) {
      const std::string name = "[" + prefix + std::to_string(i) + "]:" + std::to_string(sshd()->port);
      EXPECT_TRUE(names.count(name)) << name << " was lost";
    }
  }
}

}  // namespace
}  // namespace vintral::ssh::testing
