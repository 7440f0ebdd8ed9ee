/*
 * Checks the remote desktop stack as a shared object loaded at run time. The first two tests call
 * the loader directly, once with the built module and once with a path that does not exist. The
 * last registers the commands with a lookup function, connects to a shadow server described by a
 * state file, and follows the session through events until its thread has gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "rdp/rdp_module.h"
#include "rdp/rdp_module_loader.h"
#include "rdp/register_rdp_commands.h"
#include "test_support.h"

namespace vintral::rdp {
namespace {

using testing::Answer;
using testing::call;
using testing::EventRecorder;

// Searches this process's own memory map; a substring match also accepts file names with a version
// suffix.
bool maps_library(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(name) != std::string::npos;
}

// This test links the commands side only, as the application does: the remote desktop stack
// arrives with the shared object.
TEST(RdpModule, BringsTheStackOnlyWhenLoadedAndAnswersThroughIt) {
  // Has to come before the load, since it shows that the test binary itself does not pull the
  // library in.
  EXPECT_FALSE(maps_library("libfreerdp2"));
  const RdpModuleLookup found = load_rdp_module(RDP_MODULE_FILE);
  // Stops here on failure, so the std::get below cannot throw; the streamed text is read only when
  // the load gave an error string.
  ASSERT_TRUE(std::holds_alternative<const RdpModule*>(found)) << std::get<std::string>(found);
  EXPECT_TRUE(maps_library("libfreerdp2"));
  const RdpModule& stack = *std::get<const RdpModule*>(found);
  EXPECT_FALSE(stack.is_connected("nobody"));
  const CommandResult answer = stack.disconnect("nobody");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "No active session: nobody");
}

TEST(RdpModule, NamesWhyTheStackIsMissing) {
  const RdpModuleLookup found = load_rdp_module("/nonexistent/vintral-rdp.so");
  ASSERT_TRUE(std::holds_alternative<std::string>(found));
  EXPECT_TRUE(std::get<std::string>(found).starts_with("Remote desktop is not available: /nonexistent/vintral-rdp.so"))
      << std::get<std::string>(found);
}

// The static makes the load happen once, on the first call, so the commands and the thread check
// at the end use the same module.
RdpModuleLookup module_under_test() {
  static const RdpModuleLookup found = load_rdp_module(RDP_MODULE_FILE);
  return found;
}

// A whole session through the commands, the loaded object and the host's event channel, against
// the shadow server of fixtures/rdp-shadow.sh.
TEST(RdpModule, CarriesASessionAndItsEventsAcrossTheBoundary) {
  const char* state = std::getenv("VINTRAL_RDP_SHADOW_STATE");
  auto peer = testing::read_state_file(state != nullptr ? state : RDP_SHADOW_STATE_FILE);
  // Without a port there is no server to talk to: CI=true turns that into a failure, other runs
  // skip.
  if (peer.count("NLA_PORT") == 0) {
    if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true") FAIL() << "RDP shadow fixture is not running";
    GTEST_SKIP() << "RDP shadow fixture is not running";
  }
  // The process id keeps runs side by side from sharing a certificate file.
  const auto dir = std::filesystem::temp_directory_path() / ("vintral-rdp-module-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("VINTRAL_RDP_KNOWN_CERTS", (dir / "known-certs").c_str(), 1);
  register_rdp_commands(module_under_test);

  EventRecorder events;
  const std::string id = "module-session";
  const Answer answer = call("rdp_connect", Json{{"id", id}, {"host", peer["HOST"]}, {"port", std::stoi(peer["NLA_PORT"])},
                                                 {"username", peer["USER"]}, {"password", peer["PASSWORD"]}, {"domain", nullptr},
                                                 {"width", 800}, {"height", 600}, {"colorDepth", 32}, {"lossy", false},
                                                 {"visualEffects", false}, {"audio", false}});
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(call("rdp_is_connected", {{"id", id}}).value, true);
  // A frame event shows that picture data crossed the boundary, beyond the connect call having
  // succeeded.
  EXPECT_TRUE(events.wait_for([&](auto& all) {
    for (auto& e : all) if (e.name == "rdp-frame-" + id) return true;
    return false;
  }));
  std::vector<std::string> statuses;
  for (auto& e : events.named("rdp-status-" + id)) statuses.push_back(e.payload["status"].get<std::string>());
  // Compares the whole list, so an extra, repeated or reordered status fails too.
  EXPECT_EQ(statuses, (std::vector<std::string>{"connecting", "connected"}));

  EXPECT_TRUE(call("rdp_disconnect", {{"id", id}}).ok);
  EXPECT_EQ(call("rdp_is_connected", {{"id", id}}).value, false);
  // The session's thread lets go of the stack before the process ends.
  const RdpModule& stack = *std::get<const RdpModule*>(module_under_test());
  // Polls at most 100 times 50 ms, about 5 seconds, and leaves early once no thread is running.
  for (int i = 0; i < 100 && stack.running_session_threads() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(stack.running_session_threads(), 0);
  // With an error code remove_all reports a failed cleanup here instead of throwing.
  std::error_code error;
  std::filesystem::remove_all(dir, error);
}

}  // namespace
}  // namespace vintral::rdp
