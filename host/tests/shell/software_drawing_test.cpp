/*
 * Tests skip_unused_gpu_probes, which sets two WebKit environment variables, one of them depending
 * on what a DRM folder holds; here that is a temporary folder. Each test also asks
 * launch_context_without_engine_settings what a started program would inherit: variables set by
 * the function must be missing there, while those the user had set pass through. The environment
 * belongs to the whole process, so the variables are cleared before each check that expects the
 * function to set them.
 */
#include "shell/software_drawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vintral::shell {
namespace {

constexpr const char* kDmaBuf = "WEBKIT_DISABLE_DMABUF_RENDERER";
constexpr const char* kRenderDevice = "WEBKIT_WEB_RENDER_DEVICE_FILE";

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// The variable as a program started through the launch context would see it.
std::optional<std::string> handed_on(const char* name) {
  GAppLaunchContext* context = launch_context_without_engine_settings();
  gchar** environment = g_app_launch_context_get_environment(context);
  const gchar* value = g_environ_getenv(environment, name);
  // The value points into the environment array, so it is copied before g_strfreev releases that
  // array.
  std::optional<std::string> result = value ? std::optional<std::string>(value) : std::nullopt;
  g_strfreev(environment);
  g_object_unref(context);
  return result;
}

class SkipGpuProbes : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv(kDmaBuf);
    unsetenv(kRenderDevice);
    dri_ = std::filesystem::temp_directory_path() /
           ("dri-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dri_);
  }
  void TearDown() override { std::filesystem::remove_all(dri_); }
  void make_nodes(const std::vector<std::string>& names) {
    std::filesystem::create_directories(dri_);
    // Ordinary one-byte files take the place of device nodes, so no special rights are needed to
    // create them.
    for (const auto& name : names) std::ofstream(dri_ / name).put('\0');
  }
  std::filesystem::path dri_;
};

TEST_F(SkipGpuProbes, NamesNoRenderDeviceOnlyWhereTheMachineHasNone) {
  struct Case {
    const char* what;
    std::optional<std::vector<std::string>> nodes;  // nullopt: no folder at all
    std::optional<std::string> render_device;
  };
  const Case cases[] = {
      {"no DRM folder", std::nullopt, "none"},
      {"empty DRM folder", std::vector<std::string>{}, "none"},
      {"display node only", std::vector<std::string>{"card0", "by-path"}, "none"},
      {"a render node", std::vector<std::string>{"card0", "renderD128"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Values already set are left alone, so one case's result would otherwise carry over into the
    // next.
    unsetenv(kDmaBuf);
    unsetenv(kRenderDevice);
    std::filesystem::remove_all(dri_);
    if (c.nodes) make_nodes(*c.nodes);
    skip_unused_gpu_probes(dri_);
    // Set in all four cases, even with a render node present; only the render device depends on
    // the folder.
    EXPECT_EQ(variable(kDmaBuf), "1");
    EXPECT_EQ(variable(kRenderDevice), c.render_device);
    EXPECT_EQ(handed_on(kDmaBuf), std::nullopt);
    EXPECT_EQ(handed_on(kRenderDevice), std::nullopt);
  }
}

TEST_F(SkipGpuProbes, LeavesTheUsersOwnSettings) {
  setenv(kDmaBuf, "0", 1);
  setenv(kRenderDevice, "/dev/dri/renderD129", 1);
  skip_unused_gpu_probes(dri_);
  EXPECT_EQ(variable(kDmaBuf), "0");
  EXPECT_EQ(variable(kRenderDevice), "/dev/dri/renderD129");
  EXPECT_EQ(handed_on(kDmaBuf), "0");
  EXPECT_EQ(handed_on(kRenderDevice), "/dev/dri/renderD129");
}

}  // namespace
}  // namespace vintral::shell
