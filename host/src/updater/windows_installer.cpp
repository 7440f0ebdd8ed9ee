/*
 * Decides how an installer file is run and turns that into text Windows can start. The file name's
 * ending selects the kind, the kind selects the program and its switches, and windows_command_line
 * flattens both into one string. The msi property and the final command line share one quoting
 * routine. All of it is plain string work without system calls.
 */
#include "updater/windows_installer.h"

namespace vintral::updater {
namespace {

// The suffix must be given in lower case, because only the text's ASCII letters are folded:
// "Setup.EXE" matches ".exe".
bool ends_with_no_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = text[text.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The quoting of CommandLineToArgvW and the C runtime: backslashes are literal unless they
// precede a quote; quotes are escaped.
std::string quote_argument(const std::string& argument) {
  // An empty argument still needs its pair of quotes, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Two backslashes before a quote become five: four that read back as two, and one that escapes
    // the quote.
    if (c == '"') quoted.append(backslashes * 2 + 1, '\\');
    else quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes are doubled because the closing quote follows them; a single one would
  // escape that quote.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

std::string joined_arguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const auto& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += quote_argument(argument);
  }
  return line;
}

}  // namespace

std::optional<InstallerKind> installer_kind_for(std::string_view file_name) {
  if (ends_with_no_case(file_name, ".exe")) return InstallerKind::nsis;
  if (ends_with_no_case(file_name, ".msi")) return InstallerKind::msi;
  return std::nullopt;
}

InstallerLaunch installer_launch(InstallerKind kind, const std::string& installer_path,
                                 const std::vector<std::string>& app_arguments, const std::string& system_root) {
  if (kind == InstallerKind::nsis) {
    InstallerLaunch launch{installer_path, {"/P", "/R", "/UPDATE", "/ARGS"}};
    launch.arguments.insert(launch.arguments.end(), app_arguments.begin(), app_arguments.end());
    return launch;
  }
  return {system_root + "\\System32\\msiexec.exe",
          {"/i", installer_path, "/passive", "/promptrestart", "AUTOLAUNCHAPP=True",
           "LAUNCHAPPARGS=" + joined_arguments(app_arguments)}};
}

std::string windows_command_line(const std::string& program, const std::vector<std::string>& arguments) {
  std::string line = quote_argument(program);
  for (const auto& argument : arguments) line += " " + quote_argument(argument);
  return line;
}

}  // namespace vintral::updater
