#pragma once

#include "lib/json.h"

namespace vintral {

// Overwrites every text in `value` (object keys excepted) with zeros, walking the value without
// recursion. For request bodies and answers that may hold a password.
void wipe_texts(Json& value);

}  // namespace vintral
