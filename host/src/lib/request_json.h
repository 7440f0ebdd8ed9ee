#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "lib/json.h"

namespace vintral {

// Requests nest at most this deep (the request object itself is level 1). Deeper text is refused
// while it is read, so nothing later walks a structure deep enough to exhaust the stack.
inline constexpr std::size_t kMaxRequestDepth = 128;

// Reads one request's JSON text in time linear in its size (keys keep their order; a repeated key
// keeps its first place and its last value). Returns the value, or the reason it was refused.
std::variant<Json, std::string> parse_request_json(std::string_view text);

}  // namespace vintral
