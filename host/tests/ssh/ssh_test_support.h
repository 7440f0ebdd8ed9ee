#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "lib/command_result.h"
#include "lib/json.h"

namespace vintral::ssh::testing {

// Connection details that fixtures/sshd.sh wrote for this build's test run.
struct Sshd {
  std::string host;
  std::uint16_t port = 0;
  std::string user;
  std::string password;
  std::string key_ed25519, key_ecdsa, key_rsa;  // client private key files
  std::string host_key_ed25519, host_key_rsa, spare_host_key_ed25519;  // public key files
  std::string workdir;
};

// Null when the fixture did not start.
const Sshd* sshd();

// Under CI a missing fixture is a failure, elsewhere the test is skipped.
#define REQUIRE_SSHD()                                                               \
  do {                                                                               \
    if (::vintral::ssh::testing::sshd() == nullptr) {                                \
      if (::vintral::ssh::testing::running_under_ci()) FAIL() << "sshd fixture missing"; \
      GTEST_SKIP() << "sshd fixture missing";                                        \
    }                                                                                \
  } while (0)
bool running_under_ci();

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

// Calls a command through the dispatcher and waits for its one answer.
CommandResult call(std::string_view name, Json args);

struct Event {
  std::string name;
  Json payload;
};

// Collects every emitted event and diagnostic record.
class Recorder {
 public:
  Recorder();
  ~Recorder();
  std::vector<Event> events(const std::string& name) const;
  // Concatenated "ssh-data-<id>" text received so far (the seam markers left out).
  std::string shell_text(const std::string& id) const;
  std::size_t shell_size(const std::string& id) const;
  // UTF-16 units of "ssh-data-<id>" text received since the last call: what the page would acknowledge.
  std::size_t take_unacknowledged(const std::string& id);
  // Waits until `ready` holds (checked after every event), at most `limit`.
  bool wait(const std::function<bool()>& ready, std::chrono::milliseconds limit = std::chrono::seconds(20));
  bool wait_for_shell_text(const std::string& id, const std::string& needle,
                           std::chrono::milliseconds limit = std::chrono::seconds(20));
  bool saw_log(const std::string& message) const;

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<std::string> logs_;
  std::map<std::string, std::string> texts_;             // string payloads by event name
  std::map<std::string, std::size_t> unacknowledged_;    // by event name
};

// Acknowledges the shell's output as it arrives, the way the page does after drawing it, until
// it goes out of scope.
class Acknowledger {
 public:
  Acknowledger(Recorder& recorder, std::string id);
  ~Acknowledger();

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A server of its own started from fixtures/sshd.sh with a variant ("ecdsa-only",
// "keyboard-interactive-only"), stopped when it goes; port 0 when it did not start.
class VariantSshd {
 public:
  VariantSshd(const std::filesystem::path& dir, const std::string& variant);
  ~VariantSshd();
  VariantSshd(const VariantSshd&) = delete;
  VariantSshd& operator=(const VariantSshd&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  std::filesystem::path dir_;
  std::uint16_t port_ = 0;
};

// A loopback relay in front of a server: each accepted connection is passed through until the
// test freezes it (nothing passes any more, as with a stopped server) or cuts it (both ends
// closed, as with a killed one).
class Relay {
 public:
  explicit Relay(std::uint16_t target_port);
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;
  std::uint16_t port() const { return port_; }
  void freeze();
  void cut();
  // Freezes once `bytes` more have passed from the server to the client.
  void freeze_after(std::size_t bytes);

 private:
  void run();
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::uint16_t target_port_;
  std::atomic<int> state_{0};  // 0 passing, 1 frozen, 2 cut, 3 stopping
  std::atomic<long long> bytes_to_freeze_{-1};
  std::thread thread_;
};

// Base of the tests against the real server: commands bound, events recorded, a known-hosts file
// of the test's own, default timings; every session the test made is disconnected afterwards.
class SshServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh session id for this test.
  std::string new_id();
  Json password_args(const std::string& id) const;
  CommandResult connect_with_password(const std::string& id);
  // Connects and opens the shell (its reader is awaited at the end); fails the test otherwise.
  void open_shell(const std::string& id);

  std::filesystem::path dir_;
  std::filesystem::path known_hosts_;
  std::unique_ptr<Recorder> recorder_;
  std::vector<std::string> ids_;
  std::vector<std::string> shells_;  // ids whose reader must have ended before the recorder goes
};

}  // namespace vintral::ssh::testing
