/** The menu is placed as if it were this large, so it never hangs out of the window. */
export const MENU_BOX = { width: 200, height: 170 } as const;
export const MENU_MARGIN = 8;

/** Top-left corner of the menu for a pointer position, kept at least the margin inside the window. */
export function placeMenu(x: number, y: number, windowWidth: number, windowHeight: number): { left: number; top: number } {
  return {
    left: Math.max(MENU_MARGIN, Math.min(x, windowWidth - MENU_BOX.width - MENU_MARGIN)),
    top: Math.max(MENU_MARGIN, Math.min(y, windowHeight - MENU_BOX.height - MENU_MARGIN)),
  };
}
