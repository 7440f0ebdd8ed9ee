// Sidebar width and menu placement.
export const SIDEBAR_WIDTH_KEY = "vintral.sidebar.width";
export const DEFAULT_SIDEBAR_WIDTH = 186;
export const MIN_SIDEBAR_WIDTH = 160;
export const MAX_SIDEBAR_WIDTH = 420;

export function clampSidebarWidth(width: number): number {
  return Math.min(MAX_SIDEBAR_WIDTH, Math.max(MIN_SIDEBAR_WIDTH, Math.round(width)));
}

/** The stored width (raw text): missing, non-numeric or non-positive gives the default. */
export function parseSidebarWidth(stored: string | null): number {
  if (stored === null || stored.trim() === "") return DEFAULT_SIDEBAR_WIDTH;
  const width = Number(stored);
  if (!Number.isFinite(width) || width <= 0) return DEFAULT_SIDEBAR_WIDTH;
  return clampSidebarWidth(width);
}

export const MENU_MARGIN = 8;

/** Places a menu at the pointer, kept at least 8 px inside the window. */
export function placeMenu(
  x: number,
  y: number,
  menu: { width: number; height: number },
  view: { width: number; height: number },
): { left: number; top: number } {
  return {
    left: Math.max(MENU_MARGIN, Math.min(x, view.width - menu.width - MENU_MARGIN)),
    top: Math.max(MENU_MARGIN, Math.min(y, view.height - menu.height - MENU_MARGIN)),
  };
}

export function groupMenuHeight(entries: number): number {
  return Math.min(400, Math.max(60, 28 * entries + 16));
}
