/*
 * Decides which commands a window may call and which URLs may be opened. parse_capability turns
 * the document into lists, and the two checks test them with glob_matches as their shared pattern
 * matcher.
 */
#include "lib/capability.h"

#include <fmt/format.h>

namespace vintral {

// A missing "allow", "windows" or "openerScope" throws; a missing "localOnly" means the stricter
// true.
MainWindowCapability parse_capability(const Json& document) {
  MainWindowCapability capability;
  for (const auto& command : document.at("allow")) capability.allowed.insert(command.get<std::string>());
  for (const auto& window : document.at("windows")) capability.windows.push_back(window.get<std::string>());
  capability.local_origin_only = document.value("localOnly", true);
  for (const auto& entry : document.at("openerScope")) capability.opener_url_globs.push_back(entry.at("url").get<std::string>());
  return capability;
}

bool capability_allows(const MainWindowCapability& capability, std::string_view command, std::string_view window_label,
                       bool from_local_origin) {
  if (capability.local_origin_only && !from_local_origin) return false;
  // Starts as false, so an empty window list refuses every command.
  bool window_matches = false;
  for (const auto& pattern : capability.windows) window_matches = window_matches || glob_matches(pattern, window_label);
  return window_matches && capability.allowed.contains(std::string(command));
}

std::string not_allowed_text(std::string_view command) { return fmt::format("Command {} not allowed by ACL", command); }

bool opener_scope_allows(const MainWindowCapability& capability, std::string_view url) {
  for (const auto& glob : capability.opener_url_globs)
    if (glob_matches(glob, url)) return true;
  return false;
}

bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative match with backtracking to the last '*'.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last '*' swallows one more character. For "a*c" against "abcc", it takes
      // "b", then also the first "c", and the match ends on the second.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Leftover stars match an empty run, so "main*" accepts "main"; other leftovers fail.
  return p == pattern.size();
}

}  // namespace vintral
