#pragma once

#include <functional>

namespace vintral {

// Runs `task` on a worker of the process-wide pool (created on first use).
// Tasks may block; the pool is sized so that waiting tasks do not starve the others.
void spawn_task(std::function<void()> task);

}  // namespace vintral
