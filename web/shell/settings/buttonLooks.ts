// The three button looks of the Settings sections, all mono 11 px with the same padding and corners.
const BASE = "inline-flex items-center gap-1.5 rounded px-3 py-1.5 font-mono text-[11px] transition-colors";

export const ACCENT_BUTTON = `${BASE} border border-green/30 bg-green/10 text-green hover:bg-green/20`;
export const NEUTRAL_BUTTON = `${BASE} border border-border bg-card text-white hover:border-white/20 hover:bg-white/10`;
export const DANGER_BUTTON = `${BASE} border border-red/20 bg-red/10 text-red hover:bg-red/20`;
/** Added to a button that cannot be used now. */
export const DISABLED_LOOK = "disabled:cursor-not-allowed disabled:opacity-50";
