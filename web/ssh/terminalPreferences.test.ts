import { renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { TERMINAL_PREFERENCE_DEFAULTS, useTerminalPreferences } from "./terminalPreferences";

describe("terminal preferences", () => {
  it("defaults when nothing is stored", () => {
    expect(renderHook(() => useTerminalPreferences()).result.current).toEqual({
      fontSize: 13,
      fontName: "Cascadia Code",
      colorScheme: "_match",
      cursorStyle: "block",
      scrollbackLines: 10000,
      audibleBell: false,
      copyOnSelect: false,
      pasteOnRightClick: true,
    });
  });

  it("reads stored values, and treats unusable ones as absent", () => {
    localStorage.setItem("win.terminal.fontSize", "18");
    localStorage.setItem("win.terminal.colorScheme", JSON.stringify("Dracula"));
    localStorage.setItem("win.terminal.audibleBell", "true");
    localStorage.setItem("win.terminal.cursorStyle", JSON.stringify("beam"));
    localStorage.setItem("win.terminal.scrollbackLines", JSON.stringify("lots"));
    localStorage.setItem("win.terminal.pasteOnRightClick", "not json");
    expect(renderHook(() => useTerminalPreferences()).result.current).toEqual({
      ...TERMINAL_PREFERENCE_DEFAULTS,
      fontSize: 18,
      colorScheme: "Dracula",
      audibleBell: true,
    });
  });
});
