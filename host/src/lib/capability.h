#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "lib/json.h"

namespace vintral {

// Which shell and plug-in commands the page in window `main` may call, and where links may go.
struct MainWindowCapability {
  std::unordered_set<std::string> allowed;  // "plugin:window|minimize", ...
  std::vector<std::string> windows;         // window label patterns
  bool local_origin_only = true;
  std::vector<std::string> opener_url_globs;  // "https://*", ...
};

MainWindowCapability parse_capability(const Json& document);

// Allowed when the command is listed, the window label matches and the caller is the local origin.
bool capability_allows(const MainWindowCapability& capability, std::string_view command, std::string_view window_label,
                       bool from_local_origin);

std::string not_allowed_text(std::string_view command);

// The opener's scope: the whole URL must match one of the globs ('*' matches any run of characters).
bool opener_scope_allows(const MainWindowCapability& capability, std::string_view url);
bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace vintral
