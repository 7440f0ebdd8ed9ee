#include "shell/software_drawing.h"

#include <glib.h>

#include <string_view>
#include <system_error>
#include <vector>

namespace vintral::shell {
namespace {

std::vector<const char*> g_set_here;  // the variables this process set for its own engine

void set_unless_set(const char* name, const char* value) {
  if (g_getenv(name) != nullptr) return;
  g_setenv(name, value, TRUE);
  g_set_here.push_back(name);
}

bool has_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dri_folder, error)) {
    if (std::string_view(entry.path().filename().c_str()).starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

void skip_unused_gpu_probes(const std::filesystem::path& dri_folder) {
  g_set_here.clear();
  if constexpr (kAccelerationPolicy != WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) return;
  // The DMA-BUF renderer only carries composited (accelerated) drawing.
  set_unless_set("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  // With no render node the engine's own search ends empty-handed after loading the driver; a name
  // that matches no device gives the web process the same answer.
  if (!has_render_node(dri_folder)) set_unless_set("WEBKIT_WEB_RENDER_DEVICE_FILE", "none");
}

GAppLaunchContext* launch_context_without_engine_settings() {
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const char* name : g_set_here) g_app_launch_context_unsetenv(context, name);
  return context;
}

}  // namespace vintral::shell
