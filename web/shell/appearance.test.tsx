import { describe, expect, it, vi } from "vitest";
import { act } from "@testing-library/react";
import { APP_THEMES, THEME_VARIABLES, applyTheme, loadThemeId } from "./themes";
import { UI_FONTS, applyFont, loadFontId } from "./fonts";
import { useAppStore } from "./store";
import { makeStorageUnreachable, makeStorageWritesFail } from "../test/storageFaults";

const rootVar = (name: string) => document.documentElement.style.getPropertyValue(name);

describe("stored theme and font ids", () => {
  it.each([
    { stored: null, theme: "phosphor", font: "jetbrains-mono" },
    { stored: ["dracula", "space-mono"], theme: "dracula", font: "space-mono" },
    { stored: ["solarized", "comic-sans"], theme: "phosphor", font: "jetbrains-mono" },
    // Ids are stored as plain text, so a JSON-quoted id names nothing.
    { stored: ['"midnight"', '"inter"'], theme: "phosphor", font: "jetbrains-mono" },
    { stored: ["Midnight", "INTER"], theme: "phosphor", font: "jetbrains-mono" },
  ])("stored $stored loads theme $theme and font $font", ({ stored, theme, font }) => {
    if (stored) {
      localStorage.setItem("app.theme", stored[0]!);
      localStorage.setItem("app.font", stored[1]!);
    }
    expect(loadThemeId()).toBe(theme);
    expect(loadFontId()).toBe(font);
  });

  it("falls back to the defaults when storage cannot be reached", () => {
    localStorage.setItem("app.theme", "amber");
    makeStorageUnreachable();
    expect(loadThemeId()).toBe("phosphor");
    expect(loadFontId()).toBe("jetbrains-mono");
    expect(() => applyTheme("amber")).not.toThrow();
    expect(rootVar("--green")).toBe("#FFB800");
  });
});

describe("applyTheme", () => {
  it("sets all 18 variables of every theme and stores its id", () => {
    for (const theme of APP_THEMES) {
      applyTheme(theme.id);
      for (const name of THEME_VARIABLES) expect(rootVar(name), `${theme.id} ${name}`).toBe(theme.vars[name]);
      expect(localStorage.getItem("app.theme")).toBe(theme.id);
    }
  });

  it("turns accent and state colours white in mono, and cards opaque in ember", () => {
    applyTheme("mono");
    for (const name of ["--green", "--amber", "--red", "--blue", "--purple"]) expect(rootVar(name)).toBe("#FFFFFF");
    applyTheme("ember");
    expect(rootVar("--bg-card")).toBe("#191919");
    expect(rootVar("--border")).toBe("#2E2E2E");
  });

  it("paints the default for an unknown id but still stores the given id", () => {
    applyTheme("midnight");
    applyTheme("solarized");
    expect(rootVar("--green")).toBe("#00FF41");
    expect(rootVar("--bg")).toBe("#000000");
    expect(localStorage.getItem("app.theme")).toBe("solarized");
  });

  it("still paints when the write fails", () => {
    makeStorageWritesFail();
    expect(() => applyTheme("arctic")).not.toThrow();
    expect(rootVar("--green")).toBe("#00D4FF");
  });
});

describe("applyFont", () => {
  it("sets the same stack as display and mono font and stores the id", () => {
    for (const font of UI_FONTS) {
      applyFont(font.id);
      expect(rootVar("--font-display")).toBe(font.stack);
      expect(rootVar("--font-mono")).toBe(font.stack);
      expect(localStorage.getItem("app.font")).toBe(font.id);
    }
    applyFont("system");
    expect(rootVar("--font-mono")).toBe("system-ui, -apple-system, 'Segoe UI', sans-serif");
  });

  it("applies the default for an unknown id but still stores the given id", () => {
    applyFont("comic-sans");
    expect(rootVar("--font-mono")).toBe("'JetBrains Mono', 'Cascadia Code', 'Consolas', monospace");
    expect(localStorage.getItem("app.font")).toBe("comic-sans");
  });
});

describe("store appearance actions", () => {
  it("apply and persist before recording the id", () => {
    const seen: string[] = [];
    const unsubscribe = useAppStore.subscribe((state) => seen.push(`${state.themeID}:${rootVar("--green")}`));
    useAppStore.getState().setThemeID("dracula");
    useAppStore.getState().setFontID("inter");
    unsubscribe();
    expect(seen[0]).toBe("dracula:#BD93F9");
    expect(localStorage.getItem("app.theme")).toBe("dracula");
    expect(useAppStore.getState()).toMatchObject({ themeID: "dracula", fontID: "inter" });
    expect(rootVar("--font-display")).toBe("'Inter', system-ui, -apple-system, sans-serif");
  });
});

describe("start of the front end", () => {
  it("paints the stored theme and font before the first render and writes the ids back", async () => {
    localStorage.setItem("app.theme", "ember");
    localStorage.setItem("app.font", "not-a-font");
    const atFirstRender: string[] = [];
    vi.doMock("./App", () => ({
      App: () => {
        atFirstRender.push(rootVar("--bg"), rootVar("--font-mono"));
        return null;
      },
    }));
    const { startApp } = await import("./startApp");
    const container = document.createElement("div");
    document.body.append(container);

    const root = await act(async () => startApp(container));

    expect(atFirstRender.slice(0, 2)).toEqual(["#0E0E0E", "'JetBrains Mono', 'Cascadia Code', 'Consolas', monospace"]);
    expect(localStorage.getItem("app.theme")).toBe("ember");
    expect(localStorage.getItem("app.font")).toBe("jetbrains-mono");
    act(() => root.unmount());
    container.remove();
    vi.doUnmock("./App");
  });
});
