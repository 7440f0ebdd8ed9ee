/*
 * Tests saving and loading window state as JSON, one entry per window name in a single file. Each
 * test works in its own temporary folder, which SetUp removes but does not create, so the first
 * save also has to cope with a missing folder. Together the tests demand that unusable input reads
 * as no state, and that a failed save changes nothing on disk.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "lib/json.h"
#include "lib/window_state.h"

namespace vintral {
namespace {

class WindowStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("window-state-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    file_ = dir_ / ".window-state.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write_raw(const std::string& text) {
    std::filesystem::create_directories(dir_);
    std::ofstream(file_) << text;
  }
  std::filesystem::path dir_, file_;
};

TEST_F(WindowStateFile, RoundTripsAndKeepsOtherWindows) {
  // An entry for another window, which saving "main" must carry over.
  write_raw(R"({"other": {"width": 1}})");
  // Filled by position: 1300 must come back as width, 20 as prev_y and the first true as
  // maximized.
  WindowState saved{1300, 700, 40, 50, 10, 20, true, true, false, false};
  ASSERT_TRUE(write_window_state(file_, "main", saved));
  const auto loaded = read_window_state(file_, "main");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->width, 1300);
  EXPECT_EQ(loaded->prev_y, 20);
  EXPECT_TRUE(loaded->maximized);
  std::ifstream in(file_);
  const Json document = Json::parse(in);
  EXPECT_TRUE(document.contains("other"));
  for (const char* key : {"width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated", "fullscreen"})
    EXPECT_TRUE(document["main"].contains(key)) << key;
}

TEST_F(WindowStateFile, MissingOrDamagedFilesGiveNoState) {
  EXPECT_FALSE(read_window_state(file_, "main").has_value());
  // These run from no text at all to well-formed JSON with the wrong shape, a wrong type or a zero
  // width.
  for (const char* text : {"", "{", "[]", R"({"main": 5})", R"({"main": {"width": "wide"}})",
                           R"({"main": {"width": 0, "height": 10, "x": 0, "y": 0}})"}) {
    write_raw(text);
    EXPECT_FALSE(read_window_state(file_, "main").has_value()) << text;
  }
  // A damaged file is replaced on the next save rather than blocking it.
  write_raw("{");
  EXPECT_TRUE(write_window_state(file_, "main", WindowState{800, 500}));
  EXPECT_TRUE(read_window_state(file_, "main").has_value());
}

// The file-size limit makes the write fail part-way, as a full disk would at the final flush.
TEST_F(WindowStateFile, FailedWriteLeavesTheEarlierFileWhole) {
  ASSERT_TRUE(write_window_state(file_, "main", WindowState{1300, 700, 40, 50}));
  std::ostringstream before;
  before << std::ifstream(file_).rdbuf();

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which ends the process by default; with the signal
  // ignored, the write fails with an error instead.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = saved;
  // Only the soft limit drops, so it can be raised again without privileges. The ten-key entry
  // needs more than 16 bytes.
  tight.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const bool written = write_window_state(file_, "main", WindowState{900, 600, 1, 2});
  // Restored before any expectation, because the limit covers every regular file this process
  // writes.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(written);
  std::ostringstream after;
  after << std::ifstream(file_).rdbuf();
  EXPECT_EQ(after.str(), before.str());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file_).concat(".tmp")));
}

}  // namespace
}  // namespace vintral
