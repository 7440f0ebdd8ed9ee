#include <gtest/gtest.h>

#include "fake_desktop.h"
#include "shell/launch/desktop_handlers.h"
#include "shell/launch/launch_commands.h"

namespace vintral::launch {
namespace {

using testing::FakeDesktop;
namespace fs = std::filesystem;

FakeDesktop& desktop() {
  static FakeDesktop instance(false);
  return instance;
}

class LaunchWithoutHandlers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { desktop(); }
};

TEST_F(LaunchWithoutHandlers, RdpFileIsWrittenButNothingCanOpenIt) {
  const auto result = launch_rdp("db_01.lan", 3390, "ops");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.value, "Failed to launch mstsc.exe: no application is registered for RDP files (application/x-rdp)");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(desktop().runtime)) {
    ++files;
    EXPECT_EQ(entry.path().filename().string().rfind("vintral-db-01-lan-", 0), 0u) << entry.path();
    EXPECT_EQ(fs::status(entry.path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(files, 1);
}

TEST_F(LaunchWithoutHandlers, VncNeedsAHandlerForTheScheme) {
  const auto result = launch_vnc("10.0.0.5", 5900, std::string("ops"), std::string("secret"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.value, "Failed to launch VNC viewer: no application is registered for vnc:// links");
}

TEST_F(LaunchWithoutHandlers, WriteFailureGivesTheSystemsText) {
  testing::write_text(desktop().root / "not-a-folder", "x");
  const auto written = write_private_file(desktop().root / "not-a-folder" / "sub", "vintral-x-1.rdp", "text");
  ASSERT_TRUE(std::holds_alternative<std::string>(written));
  EXPECT_EQ(std::get<std::string>(written), "Not a directory");
}

TEST_F(LaunchWithoutHandlers, ASecondFileOfTheSameNameReplacesTheFirst) {
  const fs::path folder = desktop().root / "replace";
  ASSERT_TRUE(std::holds_alternative<fs::path>(write_private_file(folder, "same.rdp", "first")));
  const auto second = write_private_file(folder, "same.rdp", "second");
  ASSERT_TRUE(std::holds_alternative<fs::path>(second));
  EXPECT_EQ(testing::read_text(std::get<fs::path>(second)), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vintral::launch
