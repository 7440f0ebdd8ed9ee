#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vintral::updater {

enum class InstallerKind { nsis, msi };

// By the release file's name: ".exe" is an NSIS installer, ".msi" a Windows Installer package.
std::optional<InstallerKind> installer_kind_for(std::string_view file_name);

// The program and arguments that run an installer in passive mode (progress shown, no questions,
// the application started again when done), handing on the application's own start arguments.
struct InstallerLaunch {
  std::string program;
  std::vector<std::string> arguments;
};
InstallerLaunch installer_launch(InstallerKind kind, const std::string& installer_path,
                                 const std::vector<std::string>& app_arguments, const std::string& system_root);

// One Windows command line from program and arguments, quoted so that the C runtime's parser gives
// back exactly these strings.
std::string windows_command_line(const std::string& program, const std::vector<std::string>& arguments);

#ifdef _WIN32
// Writes the installer into the user's temporary folder and starts it; on success the process ends
// with exit code 0 and this does not return. Otherwise kInstallFailedText or kInvalidBinaryText.
std::string run_windows_installer(std::span<const std::uint8_t> installer, std::string_view file_name,
                                  const std::vector<std::string>& app_arguments);
#endif

}  // namespace vintral::updater
