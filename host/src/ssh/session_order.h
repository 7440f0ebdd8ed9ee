#pragma once

#include <functional>
#include <string>

namespace vintral::ssh {

// Runs `task` on a worker once every task queued earlier under the same `lane` has finished, so the
// commands of one lane keep their order and never overlap, while other lanes go on meanwhile.
void run_in_lane(const std::string& lane, std::function<void()> task);

}  // namespace vintral::ssh
