/*
 * Installs release archives into a temporary tree and checks both the new state and what a refusal
 * leaves behind. The tree holds one folder per release under `versions`, and the relative symlink
 * `current` selects the one a restart runs. The fixture rebuilds this tree for each of its tests,
 * so switches made in one test do not reach another. The remaining tests need no tree: they check
 * path lookups outside the layout and the programs, arguments and quoting used to start Windows
 * installers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_signing.h"
#include "updater/installation.h"
#include "updater/update_texts.h"
#include "updater/windows_installer.h"

namespace vintral::updater {
namespace {
namespace fs = std::filesystem;
using testing::ArchiveEntry;

// A file that cannot be opened reads as "", so a missing file shows up as a failed comparison.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The span borrows the string's bytes. A temporary archive may be passed because it lives until
// the enclosing install call has returned.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An installation of release 1.0.36 in a temporary folder.
class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a modifiable
    // buffer.
    std::string pattern = (fs::temp_directory_path() / "vintral-install-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    fs::create_directories(root_ / "versions/1.0.36/web-extensions");
    std::ofstream(root_ / "versions/1.0.36/vintral") << "old";
    // The unnamed stream above is closed by now, so the file exists. Files are created without an
    // execute bit, and this adds it.
    fs::permissions(root_ / "versions/1.0.36/vintral", fs::perms::owner_all);
    // The link stores relative text, which resolves against the folder holding the link, here
    // `root_`.
    fs::create_directory_symlink("versions/1.0.36", root_ / "current");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Looks the installation up again on each call, from the path of the 1.0.36 executable even
  // after `current` has moved on, as a process still running from there would.
  Installation installation() { return *find_installation(root_ / "versions/1.0.36/vintral"); }
  fs::path current_target() { return fs::read_symlink(root_ / "current"); }

  // Directory iteration has no defined order, so the names are sorted before tests compare them
  // with a list.
  std::vector<std::string> version_folders() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / "versions")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
};

const std::vector<ArchiveEntry> kRelease = {
    {"vintral", "new", 0755}, {"vintral-rdp.so", "module", 0644}, {"web-extensions/", ""},
    {"web-extensions/libvintral_page_extension.so", "extension", 0644}};

TEST_F(Installed, SwitchesToTheUnpackedReleaseAndRestartsIntoIt) {
  // The restart path goes through `current`, not the versioned folder, so the same path starts
  // 1.0.37 once the link has switched.
  EXPECT_EQ(restart_executable(root_ / "versions/1.0.36/vintral"), root_ / "current/vintral");
  ASSERT_EQ(install_release_archive(installation(), bytes_of(testing::make_tar_gz(kRelease)), "1.0.37"), "");
  EXPECT_EQ(current_target(), fs::path("versions/1.0.37"));
  EXPECT_EQ(read(root_ / "current/vintral"), "new");
  EXPECT_EQ(read(root_ / "current/web-extensions/libvintral_page_extension.so"), "extension");
  EXPECT_NE(fs::status(root_ / "current/vintral").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(read(root_ / "versions/1.0.36/vintral"), "old") << "the running release stays until the restart";
  EXPECT_EQ(version_folders(), (std::vector<std::string>{"1.0.36", "1.0.37"}));

  // Installing again before the restart replaces the pending release, not the running one.
  auto again = kRelease;
  // Entry 0 is `vintral`, the file read back through `current` below.
  again[0].content = "newer";
  ASSERT_EQ(install_release_archive(installation(), bytes_of(testing::make_tar_gz(again)), "1.0.37"), "");
  EXPECT_EQ(read(root_ / "current/vintral"), "newer");
  // Two folders means that the repeat left neither a second copy nor a working folder behind.
  EXPECT_EQ(version_folders().size(), 2u);
  EXPECT_EQ(read(root_ / "versions/1.0.36/vintral"), "old");
}

TEST_F(Installed, RefusesArchivesThatAreNoReleaseAndSwitchesNothing) {
  struct Case {
    const char* name;
    std::string archive;
  };
  // The path cases carry a valid executable first, so only the second entry can cause the refusal.
  // The shortened archive still begins with a genuine gzip header and breaks off later.
  const Case cases[] = {
      {"not an archive", "certainly not a tar file"},
      {"empty", ""},
      {"no executable", testing::make_tar_gz({{"vintral-rdp.so", "module"}})},
      {"executable not executable", testing::make_tar_gz({{"vintral", "new", 0644}})},
      {"path leaves the folder", testing::make_tar_gz({{"vintral", "new", 0755}, {"../../escaped", "x"}})},
      {"absolute path", testing::make_tar_gz({{"vintral", "new", 0755}, {"/tmp/vintral-escaped", "x"}})},
      {"cut short", testing::make_tar_gz(kRelease).substr(0, 60)},
  };
  // The cases share one installation, so each refusal must leave it intact for the next.
  for (const auto& c : cases) {
    EXPECT_EQ(install_release_archive(installation(), bytes_of(c.archive), "1.0.37"), kInvalidBinaryText) << c.name;
    EXPECT_EQ(current_target(), fs::path("versions/1.0.36")) << c.name;
    EXPECT_EQ(version_folders(), std::vector<std::string>{"1.0.36"}) << c.name;
  }
  EXPECT_FALSE(fs::exists(root_.parent_path() / "escaped"));
  EXPECT_FALSE(fs::exists("/tmp/vintral-escaped"));
}

TEST_F(Installed, LeavesAnUnwritableInstallationAsItWas) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  // Without the write bit the folder can still be listed and entered, but nothing can be created
  // in it.
  fs::permissions(root_ / "versions", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(install_release_archive(installation(), bytes_of(testing::make_tar_gz(kRelease)), "1.0.37"), kInstallFailedText);
  // Write access has to return before TearDown, which could not delete the folder's contents
  // otherwise.
  fs::permissions(root_ / "versions", fs::perms::owner_all);
  EXPECT_EQ(current_target(), fs::path("versions/1.0.36"));
}

TEST(Installation, IsFoundOnlyInTheVersionedLayout) {
  EXPECT_FALSE(find_installation("/usr/bin/vintral"));
  EXPECT_FALSE(find_installation("/nonexistent/versions/1.0.36/vintral"));
  EXPECT_EQ(restart_executable("/opt/build/vintral"), fs::path("/opt/build/vintral"));
}

TEST(WindowsInstaller, StartsInstallersPassivelyWithTheApplicationsArguments) {
  EXPECT_EQ(installer_kind_for("Vintral_1.0.37_x64-setup.EXE"), InstallerKind::nsis);
  EXPECT_EQ(installer_kind_for("Vintral_1.0.37_x64_en-US.msi"), InstallerKind::msi);
  EXPECT_FALSE(installer_kind_for("vintral-1.0.37.tar.gz"));

  // The space in the path shows the difference: NSIS gets the argument as its own list element,
  // while MSI gets it quoted inside one property value.
  const std::vector<std::string> args = {"--data-dir=C:\\Users\\a b\\data"};
  const auto nsis = installer_launch(InstallerKind::nsis, "C:\\Temp\\setup.exe", args, "C:\\Windows");
  EXPECT_EQ(nsis.program, "C:\\Temp\\setup.exe");
  EXPECT_EQ(nsis.arguments, (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS", "--data-dir=C:\\Users\\a b\\data"}));
  const auto msi = installer_launch(InstallerKind::msi, "C:\\Temp\\v.msi", args, "C:\\Windows");
  EXPECT_EQ(msi.program, "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_EQ(msi.arguments, (std::vector<std::string>{"/i", "C:\\Temp\\v.msi", "/passive", "/promptrestart", "AUTOLAUNCHAPP=True",
                                                     "LAUNCHAPPARGS=\"--data-dir=C:\\Users\\a b\\data\""}));
  EXPECT_EQ(installer_launch(InstallerKind::msi, "v.msi", {}, "C:\\Windows").arguments.back(), "LAUNCHAPPARGS=");
}

TEST(WindowsInstaller, QuotesCommandLinesForTheRuntimesParser) {
  // Backslashes are literal unless they precede a quote. `C:\dir\` therefore stays as it is, while
  // `C:\a b\` needs quotes for its space and doubles the last backslash so that it does not escape
  // the closing quote.
  for (auto [argument, quoted] : {std::pair{"plain", "plain"}, {"two words", "\"two words\""}, {"", "\"\""},
                                  {"say \"hi\"", "\"say \\\"hi\\\"\""}, {"C:\\dir\\", "C:\\dir\\"},
                                  {"C:\\a b\\", "\"C:\\a b\\\\\""}, {"a\\\"b", "\"a\\\\\\\"b\""}})
    EXPECT_EQ(windows_command_line("p", {argument}), std::string("p ") + quoted) << argument;
}

}  // namespace
}  // namespace vintral::updater
