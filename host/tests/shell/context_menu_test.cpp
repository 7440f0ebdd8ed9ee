/*
 * Tests prune_navigation_items on real WebKit menus. Each table row is turned into a menu, pruned
 * in place, read back as a list of actions and compared with the expected list and return value.
 * Separators pass through both conversions as one marker value, so a row can state exactly where
 * they stand before and after.
 */
#include "shell/context_menu.h"

#include <gtest/gtest.h>

#include <vector>

namespace vintral::shell {
namespace {

using Action = WebKitContextMenuAction;
constexpr Action kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// A menu of stock items; kSeparator stands for a separator.
WebKitContextMenu* menu_of(const std::vector<Action>& actions) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (Action action : actions) {
    // Both constructors return a floating reference, which the menu takes over on append, so the
    // items need no unref here.
    webkit_context_menu_append(menu, action == kSeparator ? webkit_context_menu_item_new_separator()
                                                          : webkit_context_menu_item_new_from_stock_action(action));
  }
  return menu;
}

std::vector<Action> actions_of(WebKitContextMenu* menu) {
  std::vector<Action> actions;
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu); ++i) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    actions.push_back(webkit_context_menu_item_is_separator(item) ? kSeparator
                                                                  : webkit_context_menu_item_get_stock_action(item));
  }
  return actions;
}

struct Case {
  // Also becomes the suffix of the test name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  std::vector<Action> before;
  std::vector<Action> after;
  // Expected return value: true for the row that ends up with no items, false where something is
  // left.
  bool hidden;
};

class PruneNavigation : public ::testing::TestWithParam<Case> {};

TEST_P(PruneNavigation, KeepsOnlyWhatIsNotNavigation) {
  WebKitContextMenu* menu = menu_of(GetParam().before);
  EXPECT_EQ(prune_navigation_items(menu), GetParam().hidden);
  EXPECT_EQ(actions_of(menu), GetParam().after);
  g_object_unref(menu);
}

// In the last row, dropping GO_BACK, RELOAD and STOP leaves separator, COPY, two separators,
// INSPECT_ELEMENT, separator. Trimming the ends and merging the pair gives the three expected
// items.
INSTANTIATE_TEST_SUITE_P(
    Menus, PruneNavigation,
    ::testing::Values(
        Case{"bare_page",
             {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
              WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
             {},
             true},
        Case{"text_field_keeps_editing_items",
             {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, kSeparator,
              WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL},
             {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, kSeparator,
              WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL},
             false},
        Case{"separators_left_at_the_ends_or_doubled_go",
             {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator,
              WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, kSeparator,
              WEBKIT_CONTEXT_MENU_ACTION_STOP},
             {WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
             false}),
    [](const ::testing::TestParamInfo<Case>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace vintral::shell
