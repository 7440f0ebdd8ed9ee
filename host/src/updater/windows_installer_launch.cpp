// Windows only: runs a verified installer in passive mode and ends this process.
#ifdef _WIN32
#include <windows.h>

#include <cstdlib>

#include "updater/update_texts.h"
#include "updater/windows_installer.h"

namespace vintral::updater {
namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  // The first call only measures. The length is passed explicitly, so no terminator is counted and
  // the result holds just the text.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
  return out;
}

std::string environment_text(const wchar_t* name) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH);
  // On success the length leaves out the terminator; for a value too long for the buffer it is the
  // size needed instead. That case and an unset variable both give an empty string.
  if (length == 0 || length >= MAX_PATH) return {};
  return narrow(std::wstring(buffer, length));
}

}  // namespace

std::string run_windows_installer(std::span<const std::uint8_t> installer, std::string_view file_name,
                                  const std::vector<std::string>& app_arguments) {
  const auto kind = installer_kind_for(file_name);
  // A separator or colon would let the name point somewhere other than directly inside the
  // temporary folder.
  if (!kind || file_name.find_first_of("\\/:") != std::string_view::npos) return std::string(kInvalidBinaryText);
  wchar_t temp[MAX_PATH + 1];
  const DWORD temp_length = GetTempPathW(MAX_PATH + 1, temp);
  if (temp_length == 0 || temp_length > MAX_PATH) return std::string(kInstallFailedText);
  // The folder from GetTempPathW ends in a backslash, so the name is appended directly.
  const std::string path = narrow(std::wstring(temp, temp_length)) + std::string(file_name);

  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string(kInstallFailedText);
  DWORD written = 0;
  const BOOL wrote = WriteFile(file, installer.data(), static_cast<DWORD>(installer.size()), &written, nullptr);
  // Close before starting the program: a handle open for writing without sharing would keep
  // Windows from running the file.
  CloseHandle(file);
  if (!wrote || written != installer.size()) return std::string(kInstallFailedText);

  const InstallerLaunch launch = installer_launch(*kind, path, app_arguments, environment_text(L"SYSTEMROOT"));
  // CreateProcessW may write into its command line, so this has to be a modifiable buffer.
  std::wstring command_line = wide(windows_command_line(launch.program, launch.arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(wide(launch.program).c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return std::string(kInstallFailedText);
  CloseHandle(process.hThread);
  // Closing these handles does not stop the installer, which runs on after this process exits.
  CloseHandle(process.hProcess);
  std::exit(0);
}

}  // namespace vintral::updater
#endif
