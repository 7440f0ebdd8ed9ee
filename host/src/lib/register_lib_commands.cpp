#include "lib/register_lib_commands.h"

namespace vintral {

void register_lib_commands() {}

}  // namespace vintral
