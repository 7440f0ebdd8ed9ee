import type { ITheme } from "@xterm/xterm";

/** One terminal colour scheme; `ansi` holds the eight normal colours, then their bright forms. */
export interface TerminalColourScheme {
  id: string;
  label: string;
  fg: string;
  bg: string;
  ansi: readonly string[];
}

/** The scheme preference value that makes the terminal follow the application theme. */
export const MATCH_APP_THEME = "_match";

const DEFAULT_SCHEME_ID = "Vintral";

function scheme(id: string, fg: string, bg: string, ansi: string): TerminalColourScheme {
  return { id, label: id, fg, bg, ansi: ansi.split(" ") };
}

/** Keyed by id, in the order Settings lists them. */
export const TERMINAL_COLOUR_SCHEMES: Readonly<Record<string, TerminalColourScheme>> = Object.fromEntries(
  [
    scheme("Vintral", "#00FF41", "#000000",
      "#1A1A1A #FF3B5C #00FF41 #FFB800 #00C8FF #CC66FF #00E5CC #CCCCCC #555555 #FF6B82 #66FF7F #FFD74D #4DDAFF #DD99FF #4DF0DD #FFFFFF"),
    scheme("Classic Green", "#00FF00", "#000000",
      "#000000 #CC0000 #00CC00 #CCCC00 #0000CC #CC00CC #00CCCC #CCCCCC #555555 #FF5555 #55FF55 #FFFF55 #5555FF #FF55FF #55FFFF #FFFFFF"),
    scheme("Amber", "#FFB800", "#0D0800",
      "#1A1000 #CC4400 #FFB800 #FFDD55 #CC8800 #FF8844 #FFCC66 #CCAA66 #664400 #FF6622 #FFCC33 #FFEE88 #FFAA33 #FFAA77 #FFDD99 #FFEECC"),
    scheme("Solarized Dark", "#839496", "#002B36",
      "#073642 #DC322F #859900 #B58900 #268BD2 #D33682 #2AA198 #EEE8D5 #002B36 #CB4B16 #586E75 #657B83 #839496 #6C71C4 #93A1A1 #FDF6E3"),
    scheme("Dracula", "#F8F8F2", "#282A36",
      "#282A36 #FF5555 #50FA7B #F1FA8C #BD93F9 #FF79C6 #8BE9FD #F8F8F2 #6272A4 #FF6E6E #69FF94 #FFFBA6 #D6ACFF #FF92DF #A4FFFF #FFFFFF"),
    scheme("Midnight", "#D9E5FF", "#0A0E1A",
      "#0A0E1A #FF3B5C #66CC88 #FFB800 #5B9CFF #A88BFF #66D9EF #CCD6E5 #3A4A66 #FF6B82 #88E0A8 #FFD74D #88C0FF #C4AEFF #99E8F5 #FFFFFF"),
    scheme("Arctic", "#C7EBFF", "#0A1628",
      "#0A1628 #FF5C6B #66E0C8 #FFC84D #00D4FF #99C8FF #4DE8E8 #D6E8F5 #3A5A7A #FF8B99 #99F0DD #FFDC88 #66E4FF #BBDCFF #88F5F5 #FFFFFF"),
    scheme("Mono", "#FFFFFF", "#000000",
      "#000000 #BBBBBB #CCCCCC #DDDDDD #AAAAAA #BBBBBB #CCCCCC #EEEEEE #555555 #FFFFFF #FFFFFF #FFFFFF #FFFFFF #FFFFFF #FFFFFF #FFFFFF"),
  ].map((s) => [s.id, s]),
);

const SCHEME_FOR_APP_THEME: Readonly<Record<string, string>> = {
  phosphor: "Vintral",
  dracula: "Dracula",
  midnight: "Midnight",
  arctic: "Arctic",
  ember: "Amber",
  amber: "Amber",
  mono: "Mono",
};

/** The terminal scheme that goes with an application theme. */
export function schemeForAppTheme(appThemeId: string): string {
  return Object.hasOwn(SCHEME_FOR_APP_THEME, appThemeId) ? SCHEME_FOR_APP_THEME[appThemeId]! : DEFAULT_SCHEME_ID;
}

function knownScheme(id: string): TerminalColourScheme | undefined {
  return Object.hasOwn(TERMINAL_COLOUR_SCHEMES, id) ? TERMINAL_COLOUR_SCHEMES[id] : undefined;
}

/** The scheme a terminal shows for the stored preference; unknown ids fall back to the default scheme. */
export function resolveTerminalScheme(schemeId: string, appThemeId: string): TerminalColourScheme {
  const id = schemeId === MATCH_APP_THEME ? schemeForAppTheme(appThemeId) : schemeId;
  return knownScheme(id) ?? TERMINAL_COLOUR_SCHEMES[DEFAULT_SCHEME_ID]!;
}

const ANSI_NAMES = [
  "black", "red", "green", "yellow", "blue", "magenta", "cyan", "white",
  "brightBlack", "brightRed", "brightGreen", "brightYellow", "brightBlue", "brightMagenta", "brightCyan", "brightWhite",
] as const;

/** The emulator's colour theme for a scheme; the selection is the foreground at 25% opacity. */
export function toTerminalTheme(scheme: TerminalColourScheme): ITheme {
  const theme: ITheme = {
    background: scheme.bg,
    foreground: scheme.fg,
    cursor: scheme.fg,
    cursorAccent: scheme.bg,
    selectionBackground: `${scheme.fg}40`,
  };
  ANSI_NAMES.forEach((name, index) => {
    theme[name] = scheme.ansi[index];
  });
  return theme;
}
