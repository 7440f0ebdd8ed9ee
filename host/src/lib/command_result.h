#pragma once

#include <string>
#include <utility>

#include "lib/json.h"

namespace vintral {

// What every host command answers: a JSON value on success, one message text on failure.
struct CommandResult {
  bool ok = true;
  Json value;  // the result, or the message text as a JSON string

  static CommandResult success(Json result = nullptr) { return {true, std::move(result)}; }
  static CommandResult failure(std::string message) { return {false, Json(std::move(message))}; }
};

}  // namespace vintral
