/*
 * Trims the engine's context menu in three passes: navigation items go first, then leading and
 * doubled separators, then one at the end.
 */
#include "shell/context_menu.h"

namespace vintral::shell {
namespace {

bool is_navigation_item(WebKitContextMenuItem* item) {
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      return true;
    default:
      return false;
  }
}

bool is_separator(WebKitContextMenu* menu, guint position) {
  return webkit_context_menu_item_is_separator(webkit_context_menu_get_item_at_position(menu, position)) != FALSE;
}

}  // namespace

bool prune_navigation_items(WebKitContextMenu* menu) {
  // Backwards, so a removal shifts only positions already visited.
  for (guint i = webkit_context_menu_get_n_items(menu); i-- > 0;) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    if (is_navigation_item(item)) webkit_context_menu_remove(menu, item);
  }
  // A separator first, after another, or last separates nothing.
  bool after_separator = true;
  // The index stays put after a removal, since the next item slides into its place. Separator,
  // Copy, separator, separator becomes Copy, separator here, and just Copy below.
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    const bool separator = is_separator(menu, i);
    if (separator && after_separator) {
      webkit_context_menu_remove(menu, webkit_context_menu_get_item_at_position(menu, i));
      continue;
    }
    after_separator = separator;
    ++i;
  }
  // The loop leaves no two separators in a row, so one removal clears the end.
  const guint left = webkit_context_menu_get_n_items(menu);
  if (left > 0 && is_separator(menu, left - 1)) {
    webkit_context_menu_remove(menu, webkit_context_menu_get_item_at_position(menu, left - 1));
  }
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace vintral::shell
