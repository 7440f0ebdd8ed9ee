import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { makeServer, makeSession } from "../../test/records";
import { resetAppStore } from "../../test/store";
import type { SyncStatus } from "../records";
import { StatusBar } from "./StatusBar";

const web = makeServer({ id: "s1", name: "web1", host: "10.0.0.5", port: 22, os: "Ubuntu 22.04" });
const db = makeServer({ id: "s2", name: "db1", host: "db.internal", port: 2222, os: "Debian 12" });

describe("StatusBar", () => {
  it.each([
    { count: 0, text: null },
    { count: 1, text: "1 session" },
    { count: 2, text: "2 sessions" },
  ])("counts $count sessions", ({ count, text }) => {
    const sessions = [makeSession({ id: "t1", server: web }), makeSession({ id: "t2", server: db })].slice(0, count);
    resetAppStore({ sessions });
    render(<StatusBar />);
    if (text) expect(screen.getByText(text)).toBeInTheDocument();
    else expect(screen.queryByText(/session/)).toBeNull();
  });

  it.each<[SyncStatus, string, string]>([
    ["idle", "Offline", "var(--text-faint)"],
    ["syncing", "Syncing...", "var(--amber)"],
    ["synced", "Synced", "var(--green)"],
    ["error", "Sync Error", "var(--red)"],
  ])("shows sync status %s as %s", (syncStatus, text, colour) => {
    resetAppStore({ syncStatus });
    render(<StatusBar />);
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.getByTestId("sync-status-glyph")).toHaveStyle({ color: colour });
  });

  it("without an active session shows No Connection and no address", () => {
    resetAppStore({ sessions: [makeSession({ id: "t1", server: web })], activeSessionId: "gone" });
    render(<StatusBar />);
    expect(screen.getByText("No Connection")).toBeInTheDocument();
    expect(screen.getByTestId("session-status-dot")).toHaveStyle({ background: "var(--text-faint)" });
    expect(screen.queryByText(/10\.0\.0\.5/)).toBeNull();
  });

  it.each([
    { status: "connecting", text: "Connecting", colour: "var(--amber)" },
    { status: "connected", text: "Connected", colour: "var(--green)" },
    { status: "error", text: "Error", colour: "var(--red)" },
  ] as const)("describes the active $status session with its address and system", ({ status, text, colour }) => {
    resetAppStore({
      sessions: [makeSession({ id: "t1", server: web }), makeSession({ id: "t2", server: db, status })],
      activeSessionId: "t2",
    });
    render(<StatusBar />);
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.getByTestId("session-status-dot")).toHaveStyle({ background: colour });
    expect(screen.getByText("db1 · db.internal:2222")).toBeInTheDocument();
    expect(screen.getByText("Debian 12")).toBeInTheDocument();
  });
});
