// The card grid's geometry: columns at least 260 px wide with 12 px gaps filling the width.
export const CARD_MIN_WIDTH = 260;
export const CARD_GAP = 12;
/** Seconds between one card's fade-in and the next's. */
export const CARD_INTRO_STEP = 0.05;

export function gridColumns(width: number): number {
  return Math.max(1, Math.floor((width + CARD_GAP) / (CARD_MIN_WIDTH + CARD_GAP)));
}

export function gridRows(cards: number, columns: number): number {
  return Math.ceil(cards / columns);
}
