import { readStoredText, writeStoredText } from "./preferenceStorage";

export interface UiFont {
  id: string;
  label: string;
  /** A CSS font-family list. */
  stack: string;
  mono: boolean;
}

export const UI_FONTS = [
  { id: "jetbrains-mono", label: "JetBrains Mono", stack: "'JetBrains Mono', 'Cascadia Code', 'Consolas', monospace", mono: true },
  { id: "ibm-plex-mono", label: "IBM Plex Mono", stack: "'IBM Plex Mono', 'JetBrains Mono', monospace", mono: true },
  { id: "space-mono", label: "Space Mono", stack: "'Space Mono', 'JetBrains Mono', monospace", mono: true },
  { id: "inter", label: "Inter", stack: "'Inter', system-ui, -apple-system, sans-serif", mono: false },
  { id: "outfit", label: "Outfit", stack: "'Outfit', system-ui, -apple-system, sans-serif", mono: false },
  { id: "system", label: "System", stack: "system-ui, -apple-system, 'Segoe UI', sans-serif", mono: false },
] as const satisfies readonly UiFont[];

export type FontId = (typeof UI_FONTS)[number]["id"];

export const DEFAULT_FONT_ID: FontId = "jetbrains-mono";
export const FONT_STORAGE_KEY = "app.font";

export function isFontId(id: string | null | undefined): id is FontId {
  return UI_FONTS.some((font) => font.id === id);
}

export function findFont(id: string): UiFont {
  return UI_FONTS.find((font) => font.id === id) ?? UI_FONTS[0];
}

/** The stored font id when it names a known font, else the default. Stored as plain text, not JSON. */
export function loadFontId(): FontId {
  const stored = readStoredText(FONT_STORAGE_KEY);
  return isFontId(stored) ? stored : DEFAULT_FONT_ID;
}

/**
 * Sets the font's stack as both the display and the mono font of the page, and stores the id.
 * The terminal keeps its own font. An unknown id applies the default; the given id is still stored.
 */
export function applyFont(id: string): void {
  const { stack } = findFont(id);
  const style = document.documentElement.style;
  style.setProperty("--font-display", stack);
  style.setProperty("--font-mono", stack);
  writeStoredText(FONT_STORAGE_KEY, id);
}
