#include "shell/software_drawing.h"

#include <glib.h>

#include <string_view>
#include <system_error>

namespace vintral::shell {
namespace {

bool has_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dri_folder, error)) {
    if (std::string_view(entry.path().filename().c_str()).starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

void skip_unused_gpu_probes(const std::filesystem::path& dri_folder) {
  if constexpr (kAccelerationPolicy != WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) return;
  // The DMA-BUF renderer only carries composited (accelerated) drawing.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // With no render node the engine's own search ends empty-handed after loading the driver; a name
  // that matches no device gives the web process the same answer.
  if (!has_render_node(dri_folder)) g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "none", FALSE);
}

}  // namespace vintral::shell
