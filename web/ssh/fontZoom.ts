export const MIN_TERMINAL_FONT_SIZE = 8;
export const MAX_TERMINAL_FONT_SIZE = 24;
/** Where zooming starts when the emulator has no font size of its own. */
const ZOOM_BASE = 12;

/** The font size after one zoom step (+1 or -1), kept within 8..24. */
export function zoomedFontSize(current: number | undefined, step: 1 | -1): number {
  const base = typeof current === "number" && Number.isFinite(current) ? current : ZOOM_BASE;
  return Math.min(MAX_TERMINAL_FONT_SIZE, Math.max(MIN_TERMINAL_FONT_SIZE, base + step));
}
