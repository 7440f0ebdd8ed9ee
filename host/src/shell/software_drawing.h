#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace vintral::shell {

// The page is a plain document: the web view draws it in software, which saves a great deal of memory.
inline constexpr WebKitHardwareAccelerationPolicy kAccelerationPolicy = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;

// Before the first WebKit call: spares the engine the GPU probes whose answers software drawing never
// uses. Each probe initialises EGL, which loads the GL driver (and its compiler) into the process.
// `dri_folder` holds the machine's DRM device nodes. A variable the user has set is left as it is.
void skip_unused_gpu_probes(const std::filesystem::path& dri_folder = "/dev/dri");

// A launch context for the programs the application hands things to, such as the system's browser:
// without the settings made above for this process's own engine, so another WebKit program keeps
// its own drawing. The caller unrefs it.
GAppLaunchContext* launch_context_without_engine_settings();

}  // namespace vintral::shell
