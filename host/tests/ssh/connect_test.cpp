/*
 * Tests the ssh_connect command end to end against SSH servers on real sockets, from the TCP
 * connect through the host key check to login. A connect that needs input emits
 * "ssh-auth-prompt-<id>" events and blocks until ssh_auth_respond delivers an answer, so such
 * tests run it on a second thread, wait for the prompt, answer it and then collect the result.
 * Tests that expect no prompt call it directly and check that none was recorded. Several tests put
 * a relay, a silent listener or a specially configured server in place of the normal one to
 * provoke one failure.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <set>
#include <thread>

#include "ssh/ssh_timings.h"
#include "ssh_test_support.h"

namespace vintral::ssh::testing {
namespace {

using namespace std::chrono_literals;

// The SHA-256 fingerprint OpenSSH's own tool gives for a public key file ("SHA256:...").
std::string openssh_fingerprint(const std::filesystem::path& public_key) {
  // The path stands in single quotes for the shell, so it must not contain a single quote itself.
  const std::string command = "ssh-keygen -l -E sha256 -f '" + public_key.string() + "'";
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return {};
  char line[512] = {};
  const bool read = std::fgets(line, sizeof line, out) != nullptr;
  ::pclose(out);
  if (!read) return {};
  const std::string text(line);
  const auto start = text.find("SHA256:");
  // The tool prints the fingerprint between spaces, so it is cut at the first space after
  // "SHA256:". Each failure on the way yields an empty string, which the caller has to check
  // before comparing.
  return start == std::string::npos ? std::string() : text.substr(start, text.find(' ', start) - start);
}

class SshConnectTest : public SshServerTest {
 protected:
  // Runs ssh_connect on a thread of its own so the test can answer its prompts.
  std::future<CommandResult> connect_async(Json args) {
    // The async policy forces a new thread; a deferred call would not start until get(), and the
    // test would wait for a prompt that cannot come. If a test returns early, the future's
    // destructor still blocks until the connect has ended.
    return std::async(std::launch::async, [args = std::move(args)] { return call("ssh_connect", args); });
  }
  std::vector<Event> prompts(const std::string& id) { return recorder_->events("ssh-auth-prompt-" + id); }
  // Waits for the `count`-th distinct prompt (by nonce) of `id`.
  Json wait_for_prompt(const std::string& id, std::size_t count) {
    // Stays null when the wait ends without enough prompts, so callers can tell that the prompt
    // never came.
    Json found;
    recorder_->wait([&] {
      // Rebuilt on each run of the predicate, since each run goes through the whole event list
      // again.
      std::vector<std::uint64_t> nonces;
      for (const auto& e : prompts(id)) {
        const auto nonce = e.payload["nonce"].get<std::uint64_t>();
        // An unanswered prompt is emitted repeatedly with the same nonce, so only a change of
        // nonce counts as a new prompt. With nonces 7, 7, 8 and a count of 2, the result is the
        // payload carrying 8. Comparing with the last nonce alone relies on the repeats of one
        // prompt being adjacent.
        if (nonces.empty() || nonces.back() != nonce) {
          nonces.push_back(nonce);
          if (nonces.size() == count) found = e.payload;
        }
      }
      return nonces.size() >= count;
    });
    return found;
  }
  void answer(const std::string& id, const std::string& text) {
    auto result = call("ssh_auth_respond", Json{{"id", id}, {"response", text}});
    // ASSERT returns from this helper only; the calling test is marked as failed but goes on.
    ASSERT_TRUE(result.ok) << result.value;
  }
};

TEST_F(SshConnectTest, PasswordLoginNeedsNoPrompt) {
  const auto id = new_id();
  auto result = connect_with_password(id);
  ASSERT_TRUE(result.ok) << result.value;
  EXPECT_TRUE(result.value.is_null());
  EXPECT_TRUE(prompts(id).empty());
  EXPECT_EQ(call("ssh_is_connected", Json{{"id", id}}).value, true);
  // An id that was never connected gives a plain false rather than an error.
  EXPECT_EQ(call("ssh_is_connected", Json{{"id", "never-connected"}}).value, false);
}

TEST_F(SshConnectTest, WrongPasswordPromptsThreeTimesThenGivesUp) {
  const auto id = new_id();
  auto args = password_args(id);
  args["password"] = "wrong";
  auto pending = connect_async(args);

  std::vector<Json> asked;
  // Each answer waits for its own prompt, so the three answers are matched to three different
  // nonces. The password in the arguments is used up before the first prompt and does not count as
  // one of the three.
  for (std::size_t n = 1; n <= 3; ++n) {
    Json prompt = wait_for_prompt(id, n);
    ASSERT_FALSE(prompt.is_null()) << "prompt " << n << " never came";
    asked.push_back(prompt);
    answer(id, "still wrong");
  }
  auto result = pending.get();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.value, "Authentication failed after several attempts");

  EXPECT_EQ(asked[0]["prompt"], "Password: ");
  // Only a rejected answer changes the wording: the first prompt reads as a fresh question even
  // though the password passed in was already wrong.
  EXPECT_EQ(asked[1]["prompt"], "Authentication failed. Password: ");
  EXPECT_EQ(asked[2]["prompt"], "Authentication failed. Password: ");
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(asked[i]["sessionId"], id);
    EXPECT_EQ(asked[i]["instructions"], "");
    EXPECT_EQ(asked[i]["echo"], false);
    if (i > 0) {
      EXPECT_GT(asked[i]["nonce"].get<std::uint64_t>(), asked[i - 1]["nonce"].get<std::uint64_t>());
    }
  }
  // Keys in the documented order.
  std::vector<std::string> keys;
  for (const auto& item : asked[0].items()) keys.push_back(item.key());
  // This order is not alphabetical, so the check also fails if Json ever sorts its keys instead of
  // keeping them as inserted.
  EXPECT_EQ(keys, (std::vector<std::string>{"sessionId", "nonce", "instructions", "prompt", "echo"}));
  EXPECT_EQ(call("ssh_is_connected", Json{{"id", id}}).value, false);
  // The prompt is gone once the connect has ended.
  EXPECT_EQ(call("ssh_auth_respond", Json{{"id", id}, {"response", "late"}}).value,
            "No pending auth prompt for this session");
}

TEST_F(SshConnectTest, WrongPasswordThenRightAnswerConnects) {
  const auto id = new_id();
  auto args = password_args(id);
  // With no password in the arguments, the connect goes straight to the prompt, and the first
  // answer logs in.
  args.erase("password");
  auto pending = connect_async(args);
  ASSERT_EQ(wait_for_prompt(id, 1)["prompt"], "Password: ");
  answer(id, sshd()->password);
  auto result = pending.get();
  EXPECT_TRUE(result.ok) << result.value;
}

TEST_F(SshConnectTest, BlankUserNameIsAskedForAndTrimmed) {
  const auto id = new_id();
  auto args = password_args(id);
  // A name of nothing but spaces counts as missing. The password stays in the arguments, so the
  // name is the only thing asked for.
  args["username"] = "   ";
  auto pending = connect_async(args);
  Json prompt = wait_for_prompt(id, 1);
  EXPECT_EQ(prompt["prompt"], "login as: ");
  EXPECT_EQ(prompt["echo"], true);
  // The padding has to be stripped from the answer, or the server would be given a user it does
  // not know.
  answer(id, "  " + sshd()->user + "\t");
  auto result = pending.get();
  EXPECT_TRUE(result.ok) << result.value;
}

TEST_F(SshConnectTest, EmptyAnswerEndsTheConnectAtOnce) {
  const auto id = new_id();
  auto args = password_args(id);
  // An empty password is treated like a missing one and leads to the prompt; an empty answer there
  // ends the connect instead of counting as a failed try.
  args["password"] = "";
  auto pending = connect_async(args);
  wait_for_prompt(id, 1);
  answer(id, "");
  EXPECT_EQ(pending.get().value, "Password is required to connect");
}

TEST_F(SshConnectTest, UnansweredPromptIsRepeatedWithItsNonceThenGivesUp) {
  SshTimings timings;
  // Four emissions 50 ms apart keep the wait for each unanswered prompt to roughly 200 ms.
  timings.prompt_interval = 50ms;
  timings.prompt_emissions = 4;
  set_ssh_timings(timings);

  struct Case {
    std::string username;
    const char* password;  // nullptr: absent
    std::string prompt;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"", nullptr, "login as: ", "A username is required to connect"},
      {sshd()->user, nullptr, "Password: ", "Password is required to connect"},
  };
  for (const auto& c : cases) {
    const auto id = new_id();
    auto args = password_args(id);
    args["username"] = c.username;
    args.erase("password");
    // Called directly rather than through connect_async: nobody answers, so the call returns by
    // itself once the emissions run out.
    auto result = call("ssh_connect", args);
    EXPECT_EQ(result.value, c.failure);
    auto seen = prompts(id);
    ASSERT_EQ(seen.size(), 4u) << c.prompt;
    for (const auto& e : seen) {
      EXPECT_EQ(e.payload["prompt"], c.prompt);
      // The same nonce throughout shows one prompt being repeated, not four prompts in a row.
      EXPECT_EQ(e.payload["nonce"], seen[0].payload["nonce"]);
    }
  }
}

TEST_F(SshConnectTest, KeyLoginsOfEveryKeyType) {
  for (const auto& path : {sshd()->key_ed25519, sshd()->key_ecdsa, sshd()->key_rsa}) {
    const auto id = new_id();
    Json args{{"id", id},         {"host", sshd()->host},     {"port", sshd()->port},
              {"username", sshd()->user}, {"authMethod", "key"}, {"privateKey", read_file(path)}};
    auto result = call("ssh_connect", args);
    EXPECT_TRUE(result.ok) << path << ": " << result.value;
    // Running a command shows that the login gave a usable session under the right user, not just
    // a success reply.
    EXPECT_EQ(call("ssh_execute", Json{{"id", id}, {"command", "whoami"}}).value, sshd()->user + "\n");
  }
}

TEST_F(SshConnectTest, FailuresBeforeAnyLoginStep) {
  struct Case {
    std::string name;
    Json changes;
    std::string failure;  // exact text, or the beginning when it ends in "…"
  };
  // Each entry's changes are laid over password arguments that have had the password removed. The
  // NUL case needs the explicit length 3, because a plain literal would stop at "a". Its private
  // key "x" is no key either, so the expected text also shows that the NUL is reported first.
  const std::vector<Case> cases = {
      {"key method without a key", {{"authMethod", "key"}}, "Private key required for key auth"},
      {"method in other letter case", {{"authMethod", "Password"}}, "Unknown auth method: Password"},
      {"a key that is no key", {{"authMethod", "key"}, {"privateKey", "not a key"}}, "Key auth failed: [Session(…"},
      {"NUL in the user name", {{"authMethod", "key"}, {"privateKey", "x"}, {"username", std::string("a\0b", 3)}},
       "Key auth failed: text holds a NUL character"},
  };
  for (const auto& c : cases) {
    const auto id = new_id();
    auto args = password_args(id);
    args.erase("password");
    for (const auto& [key, value] : c.changes.items()) args[key] = value;
    auto result = call("ssh_connect", args);
    ASSERT_FALSE(result.ok) << c.name;
    const auto text = result.value.get<std::string>();
    // Text after "[Session(" is left open, as it comes from the library. For "Key auth failed:
    // [Session(…" the mark is found at position 26, so the first 26 characters are compared.
    const auto ellipsis = c.failure.find("…");
    if (ellipsis == std::string::npos) {
      EXPECT_EQ(text, c.failure) << c.name;
    } else {
      EXPECT_EQ(text.substr(0, ellipsis), c.failure.substr(0, ellipsis)) << c.name;
    }
    EXPECT_TRUE(prompts(id).empty()) << c.name;
  }
}

TEST_F(SshConnectTest, RefusedPortIsTriedThreeTimes) {
  // A port that was free a moment ago: bound, then closed.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, which makes bind pick a free one; getsockname then reports which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);

  const auto id = new_id();
  auto args = password_args(id);
  args["port"] = ntohs(address.sin_port);
  const auto started = std::chrono::steady_clock::now();
  auto result = call("ssh_connect", args);
  EXPECT_EQ(result.value, "TCP connect failed: Connection refused");
  // Three tries have two pauses between them, so 2 × 400 ms is the least it can take. Only this
  // lower bound is checked, since a busy machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 800ms) << "two pauses of 400 ms between the tries";
}

TEST_F(SshConnectTest, SilentServerEndsTheHandshakeAtItsLimit) {
  // Listens (the kernel accepts the connection) but never says a word.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The listener has to stay open until the call returns. Closed earlier, it would make the TCP
  // connect fail and the handshake would never be reached.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

  SshTimings timings;
  // The server never answers, so this limit is what ends the call; 300 ms keeps the test short.
  timings.handshake_limit = 300ms;
  set_ssh_timings(timings);
  auto args = password_args(new_id());
  args["port"] = ntohs(address.sin_port);
  const auto text = call("ssh_connect", args).value.get<std::string>();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // same form is used throughout these tests.
  EXPECT_EQ(text.rfind("SSH handshake failed: [Session(", 0), 0u) << text;
  ::close(listener);
}

TEST_F(SshConnectTest, HostKeyIsRecordedThenAChangedKeyIsRefusedBeforeLogin) {
  auto first = connect_with_password(new_id());
  ASSERT_TRUE(first.ok) << first.value;
  const std::string recorded = read_file(known_hosts_);
  // The bracketed form with the port is how known_hosts names a host on a non-standard port. The
  // space added in the check below makes sure the name ends there.
  const std::string name = "[" + sshd()->host + "]:" + std::to_string(sshd()->port);
  ASSERT_EQ(recorded.rfind(name + " ", 0), 0u) << recorded;
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '\n'), 1);

  auto again = connect_with_password(new_id());
  EXPECT_TRUE(again.ok) << again.value;
  // An unchanged file shows that the second connect matched the recorded key and did not append it
  // again.
  EXPECT_EQ(read_file(known_hosts_), recorded);

  // Same key type, another key: as if the server had been replaced.
  const std::string spare = read_file(sshd()->spare_host_key_ed25519);
  // A public key file reads "type key comment". Cutting at the last space drops the comment, which
  // therefore must not contain a space itself.
  write_file(known_hosts_, name + " " + spare.substr(0, spare.rfind(' ')) + "\n");
  const auto id = new_id();
  auto args = password_args(id);
  args.erase("password");  // a login step would ask for it
  auto refused = call("ssh_connect", args);
  ASSERT_FALSE(refused.ok);
  const auto text = refused.value.get<std::string>();
  EXPECT_EQ(text.rfind("Host key verification failed: ", 0), 0u) << text;
  EXPECT_NE(text.find("SHA256:"), std::string::npos) << text;
  EXPECT_NE(text.find(name), std::string::npos) << text;
  // Without a password a login step would have prompted, so the empty list shows that the key was
  // refused before login began.
  EXPECT_TRUE(prompts(id).empty());
}

TEST_F(SshConnectTest, RecordedRsaKeyIsAskedForInTheHandshake) {
  // The server prefers other key types; without asking for RSA its key would look new.
  const std::string name = "[" + sshd()->host + "]:" + std::to_string(sshd()->port);
  const std::string rsa = read_file(sshd()->host_key_rsa);
  const std::string line = name + " " + rsa.substr(0, rsa.rfind(' ')) + "\n";
  write_file(known_hosts_, line);
  auto result = connect_with_password(new_id());
  EXPECT_TRUE(result.ok) << result.value;
  // If the handshake had settled on another key type, a second line would have been recorded or
  // the connect refused.
  EXPECT_EQ(read_file(known_hosts_), line);
}

TEST_F(SshConnectTest, BrokenConnectionAtThePasswordPromptIsNotAWrongPassword) {
  // Killed: both ends close. Frozen: nothing passes any more, so the login step meets its limit.
  for (const std::string_view fault : {"killed", "frozen"}) {
    SCOPED_TRACE(fault);
    SshTimings timings;
    // Bounds the frozen case, where no error arrives from the socket and only the time limit can
    // end the login step.
    timings.login_limit = 1s;
    set_ssh_timings(timings);
    Relay relay(sshd()->port);
    const auto id = new_id();
    auto args = password_args(id);
    args.erase("password");
    args["port"] = relay.port();
    auto pending = connect_async(args);
    // The fault comes only after the prompt, so the handshake and host key check have already
    // passed through a working relay.
    ASSERT_EQ(wait_for_prompt(id, 1)["prompt"], "Password: ");
    if (fault == "killed") {
      relay.cut();
    } else {
      relay.freeze();
    }
    answer(id, sshd()->password);
    auto result = pending.get();
    ASSERT_FALSE(result.ok);
    const auto text = result.value.get<std::string>();
    EXPECT_EQ(text.rfind("Authentication failed: [Session(", 0), 0u) << text;
    // Repeats of one prompt share a nonce, so the set counts prompts and not emissions. A second
    // nonce would mean that the broken connection was taken for a wrong password.
    std::set<std::uint64_t> nonces;
    for (const auto& e : prompts(id)) nonces.insert(e.payload["nonce"].get<std::uint64_t>());
    EXPECT_EQ(nonces.size(), 1u) << "no further prompt after the connection broke";
  }
}

TEST_F(SshConnectTest, HostKeyOfAnotherTypeIsAChangedKey) {
  VariantSshd server(dir_ / "ecdsa-only", "ecdsa-only");
  // Port 0 is how the helper reports that its server did not come up.
  ASSERT_NE(server.port(), 0) << "the ECDSA-only server did not start";
  // An ed25519 key is recorded for the server, which now offers only ECDSA.
  const std::string name = "[" + sshd()->host + "]:" + std::to_string(server.port());
  const std::string spare = read_file(sshd()->spare_host_key_ed25519);
  write_file(known_hosts_, name + " " + spare.substr(0, spare.rfind(' ')) + "\n");
  const auto id = new_id();
  auto args = password_args(id);
  args["port"] = server.port();
  auto refused = call("ssh_connect", args);
  ASSERT_FALSE(refused.ok);
  // The key it offers now is named, from a second handshake that goes no further.
  const std::string offered = openssh_fingerprint(dir_ / "ecdsa-only" / "keys" / "host_ecdsa.pub");
  ASSERT_FALSE(offered.empty());
  // The message must name the host, the recorded key type, the file that holds it, and the type
  // and fingerprint of the key offered now.
  EXPECT_EQ(refused.value, "Host key verification failed: " + name + " no longer offers the ssh-ed25519 key recorded in " +
                               known_hosts_.string() + "; its host key has changed (it now offers the " +
                               "ecdsa-sha2-nistp256 key " + offered + ")");
  EXPECT_TRUE(prompts(id).empty());
  EXPECT_EQ(read_file(known_hosts_), name + " " + spare.substr(0, spare.rfind(' ')) + "\n") << "nothing recorded";
}

TEST_F(SshConnectTest, ServerWithoutPasswordLoginIsToldAtOnce) {
  VariantSshd server(dir_ / "kbd-only", "keyboard-interactive-only");
  ASSERT_NE(server.port(), 0) << "the keyboard-interactive server did not start";
  // The outcome must not depend on whether a password was given: without one, asking for it would
  // be pointless, as the server could not accept the answer.
  for (const bool with_password : {true, false}) {
    const auto id = new_id();
    auto args = password_args(id);
    args["port"] = server.port();
    if (!with_password) args.erase("password");
    auto refused = call("ssh_connect", args);
    EXPECT_EQ(refused.value,
              "Authentication failed: the server does not accept password login (it offers: keyboard-interactive)");
    EXPECT_TRUE(prompts(id).empty());
  }
}

TEST_F(SshConnectTest, RepeatedAnswerToAPromptIsTakenAndIgnored) {
  // The server is held still, so the connect is surely still on its first answer when the
  // second one comes.
  SshTimings timings;
  // Long enough for both answers to arrive while the first is still being tried, and also what
  // finally ends the login on the frozen connection.
  timings.login_limit = 3s;
  set_ssh_timings(timings);
  Relay relay(sshd()->port);
  const auto id = new_id();
  auto args = password_args(id);
  args.erase("password");
  args["port"] = relay.port();
  auto pending = connect_async(args);
  ASSERT_EQ(wait_for_prompt(id, 1)["prompt"], "Password: ");
  relay.freeze();
  answer(id, sshd()->password);
  // The helper asserts success, so this checks that the second answer is accepted too and does not
  // report a missing prompt.
  answer(id, sshd()->password);  // a double submit, before or after the prompt took the first
  auto result = pending.get();
  EXPECT_EQ(result.value.get<std::string>().rfind("Authentication failed: [Session(", 0), 0u) << result.value;
  std::set<std::uint64_t> nonces;
  for (const auto& e : prompts(id)) nonces.insert(e.payload["nonce"].get<std::uint64_t>());
  // The extra answer must not be kept for another round: one prompt in all, and once the connect
  // has ended a late answer is refused.
  EXPECT_EQ(nonces.size(), 1u);
  EXPECT_EQ(call("ssh_auth_respond", Json{{"id", id}, {"response", "late"}}).value,
            "No pending auth prompt for this session");
}

TEST_F(SshConnectTest, AnswerWithoutAWaitingPromptIsRefused) {
  EXPECT_EQ(call("ssh_auth_respond", Json{{"id", "nobody"}, {"response", "x"}}).value,
            "No pending auth prompt for this session");
}

TEST_F(SshConnectTest, ReconnectUnderTheSameIdEndsTheOlderSession) {
  const auto id = new_id();
  open_shell(id);
  ASSERT_TRUE(connect_with_password(id).ok);
  // The older session's reader ends on its own thread, so its log line is waited for rather than
  // expected at once.
  EXPECT_TRUE(recorder_->wait([&] { return recorder_->saw_log("SSH reader thread exited for session " + id); }));
  EXPECT_EQ(call("ssh_is_connected", Json{{"id", id}}).value, true);
  // The id now belongs to the new session, which has no shell yet; a write must not reach the
  // shell of the old one.
  EXPECT_EQ(call("ssh_shell_write", Json{{"id", id}, {"data", "x"}}).value, "Shell not open");
}

}  // namespace
}  // namespace vintral::ssh::testing
