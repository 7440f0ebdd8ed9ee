#include "rdp/register_rdp_commands.h"

namespace vintral::rdp {

void register_rdp_commands() {}

}  // namespace vintral::rdp
