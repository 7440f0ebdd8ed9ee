import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { describe, expect, it, vi } from "vitest";
import { useAppStore } from "../store";
import { SettingsPage } from "./SettingsPage";

function Where() {
  return <div data-testid="where">{useLocation().pathname}</div>;
}

function renderSettings() {
  return render(
    <MemoryRouter initialEntries={["/settings"]}>
      <Routes>
        <Route path="/settings" element={<SettingsPage />} />
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
}

const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? "null") as unknown;
const openSection = (label: string) => fireEvent.click(within(screen.getByRole("navigation")).getByText(label));
const activeSection = () => screen.getByRole("navigation").querySelector('[aria-current="page"]')?.textContent;

describe("SettingsPage", () => {
  it("lists the nine sections and opens on Appearance, also after another section was open", () => {
    const first = renderSettings();
    expect(within(screen.getByRole("navigation")).getAllByRole("button").map((b) => b.textContent)).toEqual([
      "Appearance", "General", "Terminal", "SSH Keys", "AI", "Sync", "MERVIK", "Alerts", "About",
    ]);
    openSection("Terminal");
    expect(activeSection()).toBe("Terminal");
    first.unmount();
    renderSettings();
    expect(activeSection()).toBe("Appearance");
    expect(screen.getByText("System Theme")).toBeInTheDocument();
  });

  it.each([
    { how: "Escape typed in the Default Username field", close: () => fireEvent.keyDown(screen.getByLabelText("Default Username"), { key: "Escape" }) },
    { how: "Escape with nothing focused", close: () => fireEvent.keyDown(document.body, { key: "Escape" }) },
    { how: "the close button", close: () => fireEvent.click(screen.getByTitle("Close Settings (Esc)")) },
  ])("closes to / through $how when there is no history to go back to", ({ close }) => {
    renderSettings();
    openSection("General");
    close();
    expect(screen.getByTestId("where")).toHaveTextContent(/^\/$/);
  });

  it("goes one step back when the history has more than one entry", () => {
    vi.spyOn(window.history, "length", "get").mockReturnValue(3);
    render(
      <MemoryRouter initialEntries={["/terminal/s1", "/settings"]} initialIndex={1}>
        <Routes>
          <Route path="/settings" element={<SettingsPage />} />
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>,
    );
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.getByTestId("where")).toHaveTextContent("/terminal/s1");
  });

  it("goes back only once when Escape repeats before the page is gone", () => {
    vi.spyOn(window.history, "length", "get").mockReturnValue(3);
    render(
      <MemoryRouter initialEntries={["/", "/terminal/s1", "/settings"]} initialIndex={2}>
        <Routes>
          <Route path="/settings" element={<SettingsPage />} />
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>,
    );
    act(() => {
      for (let i = 0; i < 3; i++) window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(screen.getByTestId("where")).toHaveTextContent("/terminal/s1");
  });

  it("leaves other keys alone", () => {
    renderSettings();
    fireEvent.keyDown(document.body, { key: "Enter" });
    expect(screen.getByTestId("settings-page")).toBeInTheDocument();
  });
});

describe("Appearance", () => {
  it("applies a theme at once and stores it", () => {
    renderSettings();
    fireEvent.click(screen.getByRole("button", { name: "Dracula" }));
    expect(useAppStore.getState().themeID).toBe("dracula");
    expect(document.documentElement.style.getPropertyValue("--green")).toBe("#BD93F9");
    expect(localStorage.getItem("app.theme")).toBe("dracula");
    expect(screen.getByRole("button", { name: "Dracula" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByTestId("theme-preview")).toHaveStyle({ background: "#282a36" });
  });

  it("applies a font while signed out and writes one console line for the refused cloud write", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    renderSettings();
    fireEvent.click(screen.getByRole("button", { name: "Inter" }));
    expect(useAppStore.getState().fontID).toBe("inter");
    expect(localStorage.getItem("app.font")).toBe("inter");
    await vi.waitFor(() => expect(errors).toHaveBeenCalledTimes(1));
    expect(errors.mock.calls[0]![0]).toBe("Failed to sync UI font to cloud:");
    expect(String(errors.mock.calls[0]![1])).toContain("Not authenticated");
  });
});

describe("General", () => {
  it.each([
    { typed: "", stores: 0 },
    { typed: "70000", stores: 70000 },
    { typed: "2222", stores: 2222 },
  ])("the port field typed as '$typed' stores $stores", ({ typed, stores }) => {
    renderSettings();
    openSection("General");
    fireEvent.change(screen.getByLabelText("Default SSH Port"), { target: { value: typed } });
    expect(stored("settings.defaultPort")).toBe(stores);
  });

  it("hides the retry slider while auto-reconnect is off and keeps its stored value", () => {
    localStorage.setItem("settings.autoReconnectRetries", "7");
    renderSettings();
    openSection("General");
    expect(screen.getByText("Retry attempts — 7")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("switch", { name: "Auto-reconnect on disconnect" }));
    expect(stored("settings.autoReconnect")).toBe(false);
    expect(screen.queryByText(/Retry attempts/)).toBeNull();
    expect(stored("settings.autoReconnectRetries")).toBe(7);
  });

  it("stores the timeout choice as a number and the slider's value as it moves", () => {
    renderSettings();
    openSection("General");
    fireEvent.change(screen.getByLabelText("Connection Timeout"), { target: { value: "60" } });
    expect(stored("settings.connectionTimeout")).toBe(60);
    fireEvent.change(screen.getByLabelText(/Keepalive Interval/), { target: { value: "45" } });
    expect(stored("settings.keepaliveInterval")).toBe(45);
    expect(screen.getByText("Keepalive Interval — 45s")).toBeInTheDocument();
  });

  it("shows the stored values when the section is shown again", () => {
    renderSettings();
    openSection("General");
    fireEvent.change(screen.getByLabelText("Default Username"), { target: { value: "deploy" } });
    fireEvent.click(screen.getByRole("switch", { name: "Start at login" }));
    openSection("Terminal");
    openSection("General");
    expect(screen.getByLabelText("Default Username")).toHaveValue("deploy");
    expect(screen.getByRole("switch", { name: "Start at login" })).toHaveAttribute("aria-checked", "true");
    expect(screen.getByRole("switch", { name: "Show in system tray" })).toHaveAttribute("aria-checked", "true");
  });
});

describe("Terminal", () => {
  it.each([
    { scheme: undefined, fg: "#ffffff", bg: "#000000" },
    { scheme: '"Dracula"', fg: "#F8F8F2", bg: "#282A36" },
    { scheme: '"Retired Scheme"', fg: "#ffffff", bg: "#000000" },
  ])("previews stored scheme $scheme as $fg on $bg", ({ scheme, fg, bg }) => {
    if (scheme) localStorage.setItem("win.terminal.colorScheme", scheme);
    renderSettings();
    openSection("Terminal");
    expect(screen.getByTestId("terminal-preview")).toHaveStyle({ color: fg, background: bg });
    expect(screen.getByTestId("terminal-preview")).toHaveTextContent('user@host:~$ echo "hello, world"');
  });

  it("shows an unknown stored scheme as the first choice without storing anything", () => {
    localStorage.setItem("win.terminal.colorScheme", '"Retired Scheme"');
    renderSettings();
    openSection("Terminal");
    const select = screen.getByLabelText("Colour Scheme") as HTMLSelectElement;
    expect(select.value).toBe("_match");
    expect(select.selectedOptions[0]!.textContent).toBe("Match App Theme");
    expect(localStorage.getItem("win.terminal.colorScheme")).toBe('"Retired Scheme"');
  });

  it("stores each control's value under its terminal key with the value's own type", () => {
    renderSettings();
    openSection("Terminal");
    fireEvent.change(screen.getByLabelText("Scrollback Lines"), { target: { value: "100000" } });
    fireEvent.change(screen.getByLabelText("Colour Scheme"), { target: { value: "Solarized Dark" } });
    fireEvent.change(screen.getByLabelText("Font Family"), { target: { value: "Fira Code" } });
    fireEvent.change(screen.getByLabelText("Cursor Style"), { target: { value: "bar" } });
    fireEvent.change(screen.getByRole("slider"), { target: { value: "17" } });
    fireEvent.click(screen.getByRole("switch", { name: "Paste on right click" }));
    expect(stored("win.terminal.scrollbackLines")).toBe(100000);
    expect(stored("win.terminal.colorScheme")).toBe("Solarized Dark");
    expect(stored("win.terminal.fontName")).toBe("Fira Code");
    expect(stored("win.terminal.cursorStyle")).toBe("bar");
    expect(stored("win.terminal.fontSize")).toBe(17);
    expect(stored("win.terminal.pasteOnRightClick")).toBe(false);
    expect(screen.getByText("Size — 17pt")).toBeInTheDocument();
    expect(screen.getByTestId("terminal-preview")).toHaveStyle({ fontFamily: "'Fira Code'", fontSize: "17px", background: "#002B36" });
  });

  it("lists the terminal fonts and the nine schemes in order", () => {
    renderSettings();
    openSection("Terminal");
    const labels = (name: string) => [...(screen.getByLabelText(name) as HTMLSelectElement).options].map((o) => o.textContent);
    expect(labels("Font Family")).toEqual(["Cascadia Code", "JetBrains Mono", "Fira Code", "Consolas", "Courier New"]);
    expect(labels("Colour Scheme")).toEqual([
      "Match App Theme", "Vintral", "Classic Green", "Amber", "Solarized Dark", "Dracula", "Midnight", "Arctic", "Mono",
    ]);
  });
});

describe("controls keep working when storage fails", () => {
  it("shows the new value while the section stays open", async () => {
    const { makeStorageWritesFail } = await import("../../test/storageFaults");
    makeStorageWritesFail();
    renderSettings();
    openSection("General");
    act(() => {
      fireEvent.click(screen.getByRole("switch", { name: "Show in system tray" }));
    });
    expect(screen.getByRole("switch", { name: "Show in system tray" })).toHaveAttribute("aria-checked", "false");
  });
});
