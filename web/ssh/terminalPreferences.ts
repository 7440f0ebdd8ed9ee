// The terminal's per-machine preferences. Settings writes them; a terminal view reads them when it
// is created, so a change takes effect in the next view.
import { useLocalStorage } from "../shell/useLocalStorage";
import { MATCH_APP_THEME } from "./terminalSchemes";
import type { CursorStyle } from "./terminalEmulator";

export interface TerminalPreferences {
  fontSize: number;
  fontName: string;
  colorScheme: string;
  cursorStyle: CursorStyle;
  scrollbackLines: number;
  audibleBell: boolean;
  copyOnSelect: boolean;
  pasteOnRightClick: boolean;
}

export const TERMINAL_PREFERENCE_DEFAULTS: Readonly<TerminalPreferences> = {
  fontSize: 13,
  fontName: "Cascadia Code",
  colorScheme: MATCH_APP_THEME,
  cursorStyle: "block",
  scrollbackLines: 10000,
  audibleBell: false,
  copyOnSelect: false,
  pasteOnRightClick: true,
};

/** The local-storage key of each preference. */
export const TERMINAL_PREFERENCE_KEYS: Readonly<Record<keyof TerminalPreferences, string>> = {
  fontSize: "win.terminal.fontSize",
  fontName: "win.terminal.fontName",
  colorScheme: "win.terminal.colorScheme",
  cursorStyle: "win.terminal.cursorStyle",
  scrollbackLines: "win.terminal.scrollbackLines",
  audibleBell: "win.terminal.audibleBell",
  copyOnSelect: "win.terminal.copyOnSelect",
  pasteOnRightClick: "win.terminal.pasteOnRightClick",
};

const CURSOR_STYLES: readonly string[] = ["block", "underline", "bar"];

function positiveNumber(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : fallback;
}

function wholeNumber(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 ? value : fallback;
}

function text(value: unknown, fallback: string): string {
  return typeof value === "string" && value !== "" ? value : fallback;
}

function flag(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

/**
 * Stored values of the wrong kind (hand-edited storage, an older format) count as absent, so the
 * emulator is never created with a value it cannot use.
 */
export function checkedTerminalPreferences(stored: Record<keyof TerminalPreferences, unknown>): TerminalPreferences {
  const d = TERMINAL_PREFERENCE_DEFAULTS;
  return {
    fontSize: positiveNumber(stored.fontSize, d.fontSize),
    fontName: text(stored.fontName, d.fontName),
    colorScheme: text(stored.colorScheme, d.colorScheme),
    cursorStyle: CURSOR_STYLES.includes(stored.cursorStyle as string) ? (stored.cursorStyle as CursorStyle) : d.cursorStyle,
    scrollbackLines: wholeNumber(stored.scrollbackLines, d.scrollbackLines),
    audibleBell: flag(stored.audibleBell, d.audibleBell),
    copyOnSelect: flag(stored.copyOnSelect, d.copyOnSelect),
    pasteOnRightClick: flag(stored.pasteOnRightClick, d.pasteOnRightClick),
  };
}

/** The eight preferences as they were stored when the caller mounted. */
export function useTerminalPreferences(): TerminalPreferences {
  const d = TERMINAL_PREFERENCE_DEFAULTS;
  const k = TERMINAL_PREFERENCE_KEYS;
  const [fontSize] = useLocalStorage<unknown>(k.fontSize, d.fontSize);
  const [fontName] = useLocalStorage<unknown>(k.fontName, d.fontName);
  const [colorScheme] = useLocalStorage<unknown>(k.colorScheme, d.colorScheme);
  const [cursorStyle] = useLocalStorage<unknown>(k.cursorStyle, d.cursorStyle);
  const [scrollbackLines] = useLocalStorage<unknown>(k.scrollbackLines, d.scrollbackLines);
  const [audibleBell] = useLocalStorage<unknown>(k.audibleBell, d.audibleBell);
  const [copyOnSelect] = useLocalStorage<unknown>(k.copyOnSelect, d.copyOnSelect);
  const [pasteOnRightClick] = useLocalStorage<unknown>(k.pasteOnRightClick, d.pasteOnRightClick);
  return checkedTerminalPreferences({
    fontSize, fontName, colorScheme, cursorStyle, scrollbackLines, audibleBell, copyOnSelect, pasteOnRightClick,
  });
}

/** The emulator's font family: the chosen font first, then the usual monospaced fallbacks. */
export function terminalFontFamily(fontName: string): string {
  return `'${fontName}', 'JetBrains Mono', Consolas, monospace`;
}
