#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vintral::rdp {

enum class LogLevel { Debug, Info, Warn, Error };

inline constexpr std::string_view kLogTarget = "vintral_windows_lib::rdp";

// Where diagnostic records go. The application installs none, so records are dropped;
// tests install a recorder. Called from any thread.
using LogSink = std::function<void(LogLevel level, std::string_view target, std::string_view text)>;
void set_log_sink(LogSink sink);

void log_record(LogLevel level, std::string_view target, std::string_view text);
inline void log_rdp(LogLevel level, std::string_view text) { log_record(level, kLogTarget, text); }

}  // namespace vintral::rdp
