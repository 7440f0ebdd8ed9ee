#pragma once

#include <functional>

namespace vintral {

// Runs `task` on a worker of the process-wide pool (created on first use). Tasks may block for as
// long as they need: the pool starts another worker whenever none is free, so a waiting task never
// holds up the others.
void spawn_task(std::function<void()> task);

}  // namespace vintral
