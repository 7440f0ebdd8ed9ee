/*
 * Passes the built-in assets and icon to make_app_context, whose exceptions propagate.
 */
#include "lib/app_context.h"

namespace vintral {

AppContext build_app_context() { return make_app_context(built_in_assets(), built_in_icon()); }

}  // namespace vintral
