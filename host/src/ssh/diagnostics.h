#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vintral::ssh {

// Informational diagnostic records of the SSH code. The application installs no sink, so they go
// nowhere unless a sink is set (tests do).
using DiagnosticSink = std::function<void(std::string_view target, std::string_view message)>;
void set_diagnostic_sink(DiagnosticSink sink);
void log_info(std::string_view target, const std::string& message);

inline constexpr std::string_view kSshLogTarget = "vintral_windows_lib::ssh";

}  // namespace vintral::ssh
