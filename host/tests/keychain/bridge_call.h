#pragma once

#include <future>
#include <string_view>

#include "lib/dispatcher.h"

namespace vintral::testing {

struct Answer {
  bool handled = false;
  CommandResult result;
};

// Calls the real dispatcher as the shell does and waits for the one answer.
inline Answer call(std::string_view name, Json body) {
  std::promise<CommandResult> promise;
  auto future = promise.get_future();
  Answer answer;
  answer.handled = invoke_handler(name, RequestBody{false, std::move(body)},
                                  [&promise](CommandResult r) { promise.set_value(std::move(r)); });
  if (answer.handled) answer.result = future.get();
  return answer;
}

}  // namespace vintral::testing
