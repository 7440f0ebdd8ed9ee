import { readStoredText, writeStoredText } from "./preferenceStorage";

// The whole front end is coloured through these root variables. "green" in a name means the
// theme's accent colour, which is green only in phosphor.
export const THEME_VARIABLES = [
  "--bg",
  "--bg-card",
  "--bg-panel",
  "--bg-titlebar",
  "--bg-tabbar",
  "--bg-statusbar",
  "--border",
  "--border-green",
  "--green",
  "--green-dim",
  "--green-glow",
  "--amber",
  "--red",
  "--blue",
  "--purple",
  "--text",
  "--text-muted",
  "--text-faint",
] as const;

export type ThemeVariable = (typeof THEME_VARIABLES)[number];

export interface AppTheme {
  id: string;
  label: string;
  vars: Readonly<Record<ThemeVariable, string>>;
}

export const APP_THEMES = [
  {
    id: "phosphor",
    label: "Phosphor",
    vars: {
      "--bg": "#000000",
      "--bg-card": "rgba(255,255,255,0.04)",
      "--bg-panel": "#080808",
      "--bg-titlebar": "#0a0a0a",
      "--bg-tabbar": "#0d0d0d",
      "--bg-statusbar": "#080808",
      "--border": "rgba(255,255,255,0.07)",
      "--border-green": "rgba(0,255,65,0.18)",
      "--green": "#00FF41",
      "--green-dim": "rgba(0,255,65,0.15)",
      "--green-glow": "rgba(0,255,65,0.4)",
      "--amber": "#FFB800",
      "--red": "#FF3B5C",
      "--blue": "#00C8FF",
      "--purple": "#A78BFA",
      "--text": "#ffffff",
      "--text-muted": "rgba(255,255,255,0.7)",
      "--text-faint": "rgba(255,255,255,0.45)",
    },
  },
  {
    id: "midnight",
    label: "Midnight",
    vars: {
      "--bg": "#0a0e1a",
      "--bg-card": "rgba(255,255,255,0.04)",
      "--bg-panel": "#0d1220",
      "--bg-titlebar": "#0d1220",
      "--bg-tabbar": "#101526",
      "--bg-statusbar": "#0d1220",
      "--border": "rgba(255,255,255,0.07)",
      "--border-green": "rgba(91,156,255,0.18)",
      "--green": "#5B9CFF",
      "--green-dim": "rgba(91,156,255,0.15)",
      "--green-glow": "rgba(91,156,255,0.4)",
      "--amber": "#FFB800",
      "--red": "#FF3B5C",
      "--blue": "#00C8FF",
      "--purple": "#A78BFA",
      "--text": "#ffffff",
      "--text-muted": "rgba(255,255,255,0.7)",
      "--text-faint": "rgba(255,255,255,0.45)",
    },
  },
  {
    id: "amber",
    label: "Amber",
    vars: {
      "--bg": "#0d0a00",
      "--bg-card": "rgba(255,255,255,0.04)",
      "--bg-panel": "#120e00",
      "--bg-titlebar": "#120e00",
      "--bg-tabbar": "#171200",
      "--bg-statusbar": "#120e00",
      "--border": "rgba(255,255,255,0.07)",
      "--border-green": "rgba(255,184,0,0.18)",
      "--green": "#FFB800",
      "--green-dim": "rgba(255,184,0,0.15)",
      "--green-glow": "rgba(255,184,0,0.4)",
      "--amber": "#FF9500",
      "--red": "#FF3B5C",
      "--blue": "#00C8FF",
      "--purple": "#A78BFA",
      "--text": "#ffffff",
      "--text-muted": "rgba(255,255,255,0.7)",
      "--text-faint": "rgba(255,255,255,0.45)",
    },
  },
  {
    id: "dracula",
    label: "Dracula",
    vars: {
      "--bg": "#282a36",
      "--bg-card": "rgba(255,255,255,0.05)",
      "--bg-panel": "#21222c",
      "--bg-titlebar": "#21222c",
      "--bg-tabbar": "#2a2c38",
      "--bg-statusbar": "#21222c",
      "--border": "rgba(255,255,255,0.08)",
      "--border-green": "rgba(189,147,249,0.18)",
      "--green": "#BD93F9",
      "--green-dim": "rgba(189,147,249,0.15)",
      "--green-glow": "rgba(189,147,249,0.4)",
      "--amber": "#FFB86C",
      "--red": "#FF5555",
      "--blue": "#83D4F9",
      "--purple": "#BD93F9",
      "--text": "#F8F8F2",
      "--text-muted": "rgba(248,248,242,0.7)",
      "--text-faint": "rgba(248,248,242,0.45)",
    },
  },
  {
    id: "arctic",
    label: "Arctic",
    vars: {
      "--bg": "#0a1628",
      "--bg-card": "rgba(255,255,255,0.04)",
      "--bg-panel": "#0d1c32",
      "--bg-titlebar": "#0d1c32",
      "--bg-tabbar": "#11233d",
      "--bg-statusbar": "#0d1c32",
      "--border": "rgba(255,255,255,0.07)",
      "--border-green": "rgba(0,212,255,0.18)",
      "--green": "#00D4FF",
      "--green-dim": "rgba(0,212,255,0.15)",
      "--green-glow": "rgba(0,212,255,0.4)",
      "--amber": "#FFB800",
      "--red": "#FF3B5C",
      "--blue": "#00C8FF",
      "--purple": "#A78BFA",
      "--text": "#ffffff",
      "--text-muted": "rgba(255,255,255,0.7)",
      "--text-faint": "rgba(255,255,255,0.45)",
    },
  },
  {
    id: "ember",
    label: "Ember",
    vars: {
      "--bg": "#0E0E0E",
      "--bg-card": "#191919",
      "--bg-panel": "#141414",
      "--bg-titlebar": "#141414",
      "--bg-tabbar": "#1A1A1A",
      "--bg-statusbar": "#141414",
      "--border": "#2E2E2E",
      "--border-green": "rgba(232,168,56,0.35)",
      "--green": "#E8A838",
      "--green-dim": "rgba(232,168,56,0.15)",
      "--green-glow": "rgba(232,168,56,0.4)",
      "--amber": "#E8A838",
      "--red": "#F87171",
      "--blue": "#83D4F9",
      "--purple": "#A78BFA",
      "--text": "#E0DDD5",
      "--text-muted": "#888888",
      "--text-faint": "rgba(136,136,136,0.6)",
    },
  },
  {
    id: "mono",
    label: "Mono",
    vars: {
      "--bg": "#000000",
      "--bg-card": "rgba(255,255,255,0.05)",
      "--bg-panel": "#0a0a0a",
      "--bg-titlebar": "#0a0a0a",
      "--bg-tabbar": "#111111",
      "--bg-statusbar": "#0a0a0a",
      "--border": "rgba(255,255,255,0.15)",
      "--border-green": "rgba(255,255,255,0.35)",
      "--green": "#FFFFFF",
      "--green-dim": "rgba(255,255,255,0.15)",
      "--green-glow": "rgba(255,255,255,0.35)",
      "--amber": "#FFFFFF",
      "--red": "#FFFFFF",
      "--blue": "#FFFFFF",
      "--purple": "#FFFFFF",
      "--text": "#FFFFFF",
      "--text-muted": "rgba(255,255,255,0.7)",
      "--text-faint": "rgba(255,255,255,0.45)",
    },
  },
] as const satisfies readonly AppTheme[];

export type ThemeId = (typeof APP_THEMES)[number]["id"];

export const DEFAULT_THEME_ID: ThemeId = "phosphor";
export const THEME_STORAGE_KEY = "app.theme";

export function isThemeId(id: string | null | undefined): id is ThemeId {
  return APP_THEMES.some((theme) => theme.id === id);
}

export function findTheme(id: string): AppTheme {
  return APP_THEMES.find((theme) => theme.id === id) ?? APP_THEMES[0];
}

/** The stored theme id when it names a known theme, else the default. Stored as plain text, not JSON. */
export function loadThemeId(): ThemeId {
  const stored = readStoredText(THEME_STORAGE_KEY);
  return isThemeId(stored) ? stored : DEFAULT_THEME_ID;
}

/**
 * Sets the theme's variables on the document root, replacing the previous ones, and stores the id.
 * An unknown id paints the default theme; the given id is still stored.
 */
export function applyTheme(id: string): void {
  const style = document.documentElement.style;
  for (const [name, value] of Object.entries(findTheme(id).vars)) {
    style.setProperty(name, value);
  }
  writeStoredText(THEME_STORAGE_KEY, id);
}
