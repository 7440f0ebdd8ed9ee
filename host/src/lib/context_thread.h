#pragma once

#include <functional>
#include <optional>

#include "lib/app_context.h"

namespace vintral {

inline constexpr std::size_t kContextThreadStack = 8u << 20;

// Runs `build` on a new thread with an 8 MiB stack and waits for it. Ends the process with 101
// when the thread cannot be started or `build` fails.
AppContext build_context_on_own_thread(const std::function<AppContext()>& build);

}  // namespace vintral
