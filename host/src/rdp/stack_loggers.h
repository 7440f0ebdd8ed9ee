#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vintral::rdp {

// The stack's logger registry (WinPR 2) adds a named logger the first time a log site runs and
// grows its list without a lock, so two sessions logging for the first time at once can read a
// list that is being moved. Creating every logger up front, before any session runs, leaves the
// list read-only afterwards.

/** The logger names ("com.freerdp.…", "com.winpr.…") written in a library's bytes, each once. */
std::vector<std::string> logger_names_in(std::string_view bytes);

/** Creates the loggers named in every loaded FreeRDP and WinPR library. Call once, before any session. */
void create_stack_loggers();

}  // namespace vintral::rdp
