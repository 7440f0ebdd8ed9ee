#pragma once

#include <nlohmann/json.hpp>

namespace vintral {

// Keys keep their insertion order, so results and event payloads go out in the documented order.
using Json = nlohmann::ordered_json;

}  // namespace vintral
