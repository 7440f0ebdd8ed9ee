/*
 * Scans the files of the loaded FreeRDP and WinPR libraries for logger names and asks WinPR for
 * each one, which creates it. The dynamic loader supplies the library paths, each file is read
 * whole into memory, and a sorted set removes duplicates within one library.
 */
#include "rdp/stack_loggers.h"

#include <fstream>
#include <iterator>
#include <link.h>
#include <set>
#include <winpr/wlog.h>

namespace vintral::rdp {
namespace {

constexpr std::string_view kPrefixes[] = {"com.freerdp.", "com.winpr."};

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

int collect_stack_library(dl_phdr_info* info, size_t, void* data) {
  const std::string_view path = info->dlpi_name != nullptr ? info->dlpi_name : "";
  const auto slash = path.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (file.starts_with("libfreerdp") || file.starts_with("libwinpr")) {
    static_cast<std::vector<std::string>*>(data)->emplace_back(path);
  }
  // Zero tells dl_iterate_phdr to go on to the next library.
  return 0;
}

}  // namespace

std::vector<std::string> logger_names_in(std::string_view bytes) {
  std::set<std::string, std::less<>> names;
  for (const std::string_view prefix : kPrefixes) {
    for (auto at = bytes.find(prefix); at != std::string_view::npos; at = bytes.find(prefix, at + 1)) {
      auto end = at + prefix.size();
      while (end < bytes.size() && is_name_char(bytes[end])) ++end;
      // A name ends where the text ends; a trailing dot or a bare prefix is no name.
      if (end == at + prefix.size() || bytes[end - 1] == '.') continue;
      // The name must be followed by a zero byte or the end of the input: "com.freerdp.core"
      // before a zero byte is kept, while "com.freerdp.core%d" stops at the percent sign and is
      // skipped.
      if (end < bytes.size() && bytes[end] != '\0') continue;
      names.emplace(bytes.substr(at, end - at));
    }
  }
  return {names.begin(), names.end()};
}

void create_stack_loggers() {
  std::vector<std::string> libraries;
  dl_iterate_phdr(collect_stack_library, &libraries);
  for (const auto& path : libraries) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened reads as empty and yields no names.
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (const auto& name : logger_names_in(bytes)) WLog_Get(name.c_str());
  }
}

}  // namespace vintral::rdp
