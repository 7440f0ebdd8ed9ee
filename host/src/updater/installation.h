#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vintral::updater {

// An updatable installation on Linux:
//   <root>/versions/<name>/   one folder per installed release (executable, modules, web extension)
//   <root>/current            a link to versions/<name>: the release that starts
// Switching the link is one rename, so the installation is always wholly old or wholly new.
struct Installation {
  std::filesystem::path root;
  std::filesystem::path running_dir;  // the release folder of the running executable
  std::string executable_name;
};

// The installation that `executable` (its real path) runs from, or nothing when it does not run
// from such a layout (e.g. a build folder).
std::optional<Installation> find_installation(const std::filesystem::path& executable);

// Unpacks the release archive (tar, optionally compressed) into a new folder under versions/ and
// switches `current` to it. Nothing is switched unless the whole archive unpacked and holds the
// executable. Empty on success; kInvalidBinaryText for an archive that is not a release,
// kInstallFailedText when the folder cannot be written or switched.
std::string install_release_archive(const Installation& installation, std::span<const std::uint8_t> archive,
                                    std::string_view version);

// What a restart runs: the executable of the release `current` names when the running one is
// installed, else the running executable itself.
std::filesystem::path restart_executable(const std::filesystem::path& running_executable);

}  // namespace vintral::updater
