import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { fakeHost } from "../../test/fakeHost";
import { resetAppStore } from "../../test/store";
import { useAppStore } from "../store";
import { TitleBar } from "./TitleBar";
// Loaded up front, so the bar's first use of it does not wait for a module transform.
import "../platform/window";

/** A window that maximises and restores on toggle_maximize, as the shell's does. */
function fakeWindow(startMaximized: boolean) {
  let maximized = startMaximized;
  fakeHost
    .on("plugin:window|is_maximized", () => maximized)
    .on("plugin:window|toggle_maximize", () => {
      maximized = !maximized;
      return null;
    })
    .answer("plugin:window|minimize", null)
    .answer("plugin:window|close", null);
  return { setMaximized: (value: boolean) => (maximized = value) };
}

const maximizeGlyph = () => screen.getByRole("button", { name: "Maximize" }).querySelector("svg")!;

describe("TitleBar", () => {
  it("shows the title, defaulting to Vintral", () => {
    const { rerender } = render(<TitleBar />);
    expect(screen.getByTestId("window-title")).toHaveTextContent(/^Vintral$/);
    rerender(<TitleBar title="web1" />);
    expect(screen.getByTestId("window-title")).toHaveTextContent(/^web1$/);
  });

  it("sends each window command for the main window", async () => {
    fakeWindow(false);
    render(<TitleBar />);
    await waitFor(() => expect(fakeHost.calls).toHaveLength(1));
    for (const [name, sent] of [
      ["Minimize", ["minimize"]],
      ["Maximize", ["is_maximized", "toggle_maximize", "is_maximized"]],
      ["Close", ["close"]],
    ] as const) {
      fakeHost.calls.length = 0;
      fireEvent.click(screen.getByRole("button", { name }));
      await waitFor(() => expect(fakeHost.calls).toHaveLength(sent.length));
      expect(fakeHost.calls).toEqual(sent.map((cmd) => ({ cmd: `plugin:window|${cmd}`, args: { label: "main" } })));
    }
  });

  it("follows its own maximise toggle, not maximising by other means", async () => {
    const win = fakeWindow(true);
    render(<TitleBar />);
    await waitFor(() => expect(maximizeGlyph()).toHaveClass("lucide-copy"));

    fireEvent.click(screen.getByRole("button", { name: "Maximize" }));
    await waitFor(() => expect(maximizeGlyph()).toHaveClass("lucide-square"));

    // A double-click on a drag region maximises behind the bar's back.
    win.setMaximized(true);
    await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
    expect(maximizeGlyph()).toHaveClass("lucide-square");

    fireEvent.click(screen.getByRole("button", { name: "Maximize" }));
    await waitFor(() => expect(maximizeGlyph()).toHaveClass("lucide-square"));
    expect(fakeHost.callsOf("plugin:window|toggle_maximize")).toHaveLength(2);
  });

  it("waits for a window manager that applies the toggle after answering", async () => {
    let maximized = false;
    fakeHost
      .on("plugin:window|is_maximized", () => maximized)
      .on("plugin:window|toggle_maximize", () => {
        setTimeout(() => (maximized = !maximized), 150);
        return null;
      });
    render(<TitleBar />);
    await waitFor(() => expect(fakeHost.callsOf("plugin:window|is_maximized")).toHaveLength(1));
    fireEvent.click(screen.getByRole("button", { name: "Maximize" }));
    await waitFor(() => expect(maximizeGlyph()).toHaveClass("lucide-copy"), { timeout: 3000 });
  });

  it("keeps the glyph and shows nothing when the window commands fail", async () => {
    fakeHost.fail("plugin:window|is_maximized", "no window").fail("plugin:window|toggle_maximize", "no window");
    render(<TitleBar />);
    fireEvent.click(screen.getByRole("button", { name: "Maximize" }));
    fireEvent.click(screen.getByRole("button", { name: "Minimize" }));
    await waitFor(() => expect(fakeHost.callsOf("plugin:window|minimize")).toHaveLength(1));
    expect(maximizeGlyph()).toHaveClass("lucide-square");
  });

  it("offers Show sidebar only while the sidebar is hidden", async () => {
    resetAppStore({ sidebarOpen: false });
    render(<TitleBar />);
    fireEvent.click(screen.getByRole("button", { name: "Show sidebar" }));
    expect(useAppStore.getState().sidebarOpen).toBe(true);
    expect(screen.queryByRole("button", { name: "Show sidebar" })).toBeNull();
  });

  it("is a drag region whose button groups are not", () => {
    render(<TitleBar />);
    const bar = screen.getByRole("banner");
    expect(bar).toHaveAttribute("data-drag-region", "true");
    expect(screen.getByRole("button", { name: "Close" }).parentElement).toHaveClass("titlebar-no-drag");
    expect(screen.getByAltText("Vintral").parentElement).toHaveClass("titlebar-no-drag");
  });
});
