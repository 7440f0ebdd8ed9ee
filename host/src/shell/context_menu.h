#pragma once

#include <webkit2/webkit2.h>

namespace vintral::shell {

// The page is an application, not a document: takes Back, Forward, Stop and Reload out of the
// engine's menu, and the separators they leave at either end or doubled. Editing items of text
// fields stay. True when nothing is left, so the menu is not shown.
bool prune_navigation_items(WebKitContextMenu* menu);

}  // namespace vintral::shell
