#include <gtest/gtest.h>

#include <algorithm>

#include "fake_desktop.h"
#include "lib/dispatcher.h"
#include "shell/launch/launch_commands.h"
#include "../keychain/bridge_call.h"

namespace vintral::launch {
namespace {

using testing::FakeDesktop;
namespace fs = std::filesystem;

FakeDesktop& desktop() {
  static FakeDesktop instance(true);
  return instance;
}

class LaunchWithHandlers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop();
    bind_launch_commands();
  }
  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(desktop().records)) fs::remove(entry.path());
  }
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(LaunchWithHandlers, RdpFileGoesPrivatelyToTheRegisteredClient) {
  const auto answer = testing::call("launch_rdp", {{"host", "10.0.0.5"}, {"port", 3389}, {"username", ""}});
  ASSERT_TRUE(answer.handled);
  ASSERT_TRUE(answer.result.ok) << answer.result.value.dump();
  EXPECT_EQ(answer.result.value, nullptr);

  const auto argv = lines(desktop().wait_for_record("rdp.argv"));
  ASSERT_EQ(argv.size(), 3u) << "the client did not run";
  EXPECT_EQ(argv[0], "1");
  const fs::path file = argv[1];
  EXPECT_EQ(file.parent_path(), desktop().runtime);
  const std::string name = file.filename().string();
  const std::string prefix = "vintral-10-0-0-5-";
  ASSERT_TRUE(name.starts_with(prefix) && name.ends_with(".rdp")) << name;
  const std::string millis = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  EXPECT_EQ(millis.size(), 13u) << name;
  EXPECT_TRUE(std::all_of(millis.begin(), millis.end(), [](char c) { return c >= '0' && c <= '9'; })) << name;
  EXPECT_EQ(argv[2], "600");
  EXPECT_EQ(testing::read_text(desktop().records / "rdp.file"),
            "full address:s:10.0.0.5:3389\nusername:s:\nprompt for credentials:i:1\ndesktopwidth:i:1920\n"
            "desktopheight:i:1080\nsession bpp:i:32\nautoreconnection enabled:i:1\nbitmapcachepersistenable:i:1\n");
  // The file stays after the client ended; no temporary file is left beside it.
  EXPECT_TRUE(fs::exists(file));
  for (const auto& entry : fs::directory_iterator(desktop().runtime))
    EXPECT_EQ(entry.path().extension(), ".rdp") << entry.path();
}

TEST_F(LaunchWithHandlers, RdpRefusesLineBreaksBeforeWritingAnything) {
  const auto before = std::distance(fs::directory_iterator(desktop().runtime), fs::directory_iterator());
  const auto user = launch_rdp("10.0.0.5", 3389, "ops\nalternate shell:s:calc.exe");
  EXPECT_FALSE(user.ok);
  EXPECT_EQ(user.value, "Failed to write RDP file: the user name holds control characters");
  const auto host = launch_rdp("10.0.0.5\nusername:s:x", 3389, "ops");
  EXPECT_EQ(host.value, "Failed to write RDP file: the host is not a plain host name or address");
  EXPECT_EQ(std::distance(fs::directory_iterator(desktop().runtime), fs::directory_iterator()), before);
  EXPECT_EQ(desktop().wait_for_record("rdp.argv", std::chrono::milliseconds(300)), "");
}

TEST_F(LaunchWithHandlers, VncUrlReachesTheSchemeHandlerWithoutThePasswordOnItsCommandLine) {
  const auto answer = testing::call("launch_vnc", {{"host", "10.0.0.5"}, {"port", 5901}, {"username", "ops team"}, {"password", "p@ss w0rd"}});
  ASSERT_TRUE(answer.handled);
  ASSERT_TRUE(answer.result.ok) << answer.result.value.dump();
  const std::string record = desktop().wait_for_record("vnc.argv");
  EXPECT_EQ(lines(record), (std::vector<std::string>{"1", "vnc://ops%20team@10.0.0.5:5901"}));
  EXPECT_EQ(record.find("w0rd"), std::string::npos);
}

TEST_F(LaunchWithHandlers, VncWithoutUserName) {
  ASSERT_TRUE(launch_vnc("fe80::1", 5900, std::nullopt, std::string("secret")).ok);
  EXPECT_EQ(lines(desktop().wait_for_record("vnc.argv")), (std::vector<std::string>{"1", "vnc://fe80::1:5900"}));
}

TEST_F(LaunchWithHandlers, VncRefusesHostsThatAreNoPlainNameAndStartsNothing) {
  for (const char* host : {"a b", "x&y", "\"q\"", "", "h/../x"}) {
    const auto result = launch_vnc(host, 5900, std::string("ops"), std::nullopt);
    EXPECT_FALSE(result.ok) << host;
    EXPECT_EQ(result.value, "Failed to launch VNC viewer: the host is not a plain host name or address");
  }
  EXPECT_EQ(desktop().wait_for_record("vnc.argv", std::chrono::milliseconds(300)), "");
}

}  // namespace
}  // namespace vintral::launch
