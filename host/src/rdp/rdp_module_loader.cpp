/*
 * Opens the remote desktop shared object, resolves its single entry function and trades the host's
 * event functions for the stack's record. Each failure becomes a readable reason in the returned
 * variant, so callers test which alternative they hold. The lookup beside the executable runs this
 * once and caches the outcome.
 */
#include "rdp/rdp_module_loader.h"

#include <dlfcn.h>

#include <system_error>

#include "lib/events.h"
#include "rdp/rdp_module.h"

namespace vintral::rdp {
namespace {

constexpr const char* kModuleFile = "vintral-rdp.so";

std::string unavailable(const std::string& reason) { return "Remote desktop is not available: " + reason; }

}  // namespace

RdpModuleLookup load_rdp_module(const std::filesystem::path& path) {
  // Never unloaded: session threads run inside it until the process ends.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return unavailable(dlerror());
  using Entry = const RdpModule* (*)(const HostServices*);
  auto entry = reinterpret_cast<Entry>(dlsym(handle, "vintral_rdp_module"));
  if (entry == nullptr) return unavailable(path.string() + " has no entry point");
  // Static because the stack keeps this pointer after the call returns.
  static const HostServices host{&emit_event_json, &is_valid_event_name, &emit_event_json_then, &page_listens};
  const RdpModule* stack = entry(&host);
  if (stack == nullptr) return unavailable(path.string() + " gave no entry points");
  return stack;
}

RdpModuleLookup rdp_module_beside_executable() {
  // A failure is cached too, so a missing file is not retried until the process restarts.
  static const RdpModuleLookup found = [] {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return RdpModuleLookup(unavailable("cannot locate the executable: " + error.message()));
    return load_rdp_module(executable.parent_path() / kModuleFile);
  }();
  return found;
}

}  // namespace vintral::rdp
