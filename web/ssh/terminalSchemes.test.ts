import { describe, expect, it } from "vitest";
import {
  MATCH_APP_THEME,
  TERMINAL_COLOUR_SCHEMES,
  resolveTerminalScheme,
  schemeForAppTheme,
  toTerminalTheme,
} from "./terminalSchemes";

describe("terminal colour schemes", () => {
  it("lists the eight schemes in Settings order, each with sixteen colours", () => {
    expect(Object.keys(TERMINAL_COLOUR_SCHEMES)).toEqual([
      "Vintral", "Classic Green", "Amber", "Solarized Dark", "Dracula", "Midnight", "Arctic", "Mono",
    ]);
    for (const scheme of Object.values(TERMINAL_COLOUR_SCHEMES)) {
      expect(scheme.label).toBe(scheme.id);
      expect(scheme.ansi).toHaveLength(16);
      for (const colour of [scheme.fg, scheme.bg, ...scheme.ansi]) expect(colour).toMatch(/^#[0-9A-F]{6}$/);
    }
  });

  it.each([
    ["phosphor", "Vintral"],
    ["dracula", "Dracula"],
    ["midnight", "Midnight"],
    ["arctic", "Arctic"],
    ["ember", "Amber"],
    ["amber", "Amber"],
    ["mono", "Mono"],
    ["solarized", "Vintral"],
    ["constructor", "Vintral"],
  ])("app theme %s follows with %s", (appTheme, scheme) => {
    expect(schemeForAppTheme(appTheme)).toBe(scheme);
  });

  it.each([
    [MATCH_APP_THEME, "ember", "Amber"],
    [MATCH_APP_THEME, "unknown-theme", "Vintral"],
    ["Dracula", "ember", "Dracula"],
    ["Solarized Dark", "phosphor", "Solarized Dark"],
    ["No Such Scheme", "ember", "Vintral"],
    ["toString", "phosphor", "Vintral"],
  ])("preference %s with app theme %s shows %s", (preference, appTheme, expected) => {
    expect(resolveTerminalScheme(preference, appTheme).id).toBe(expected);
  });

  it("maps a scheme to the emulator's theme, colours in ANSI order", () => {
    const theme = toTerminalTheme(TERMINAL_COLOUR_SCHEMES["Amber"]!);
    expect(theme).toMatchObject({
      background: "#0D0800",
      foreground: "#FFB800",
      cursor: "#FFB800",
      cursorAccent: "#0D0800",
      selectionBackground: "#FFB80040",
      black: "#1A1000",
      white: "#CCAA66",
      brightBlack: "#664400",
      brightWhite: "#FFEECC",
    });
  });
});
