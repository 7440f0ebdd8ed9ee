import { MATCH_APP_THEME, TERMINAL_COLOUR_SCHEMES } from "../../ssh/terminalSchemes";

export interface TerminalSchemeOption {
  id: string;
  label: string;
  fg: string;
  bg: string;
}

/** The scheme choices: following the app theme first (previewed white on black), then every scheme. */
export const TERMINAL_SCHEME_OPTIONS: readonly TerminalSchemeOption[] = [
  { id: MATCH_APP_THEME, label: "Match App Theme", fg: "#ffffff", bg: "#000000" },
  ...Object.values(TERMINAL_COLOUR_SCHEMES).map(({ id, label, fg, bg }) => ({ id, label, fg, bg })),
];

/** The option a stored scheme id previews as; an id no longer offered previews as the first option. */
export function schemeOptionFor(id: unknown): TerminalSchemeOption {
  return TERMINAL_SCHEME_OPTIONS.find((option) => option.id === id) ?? TERMINAL_SCHEME_OPTIONS[0]!;
}
