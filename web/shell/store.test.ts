import { describe, expect, it } from "vitest";
import { useAppStore } from "./store";
import { makeServer, makeSession } from "../test/records";
import { resetAppStore } from "../test/store";

const state = () => useAppStore.getState();

function openSessions(ids: string[], activeSessionId: string | null) {
  resetAppStore({ sessions: ids.map((id) => makeSession({ id })), activeSessionId });
}

describe("removeSession", () => {
  it.each([
    { case: "the active first session", ids: ["a", "b", "c"], active: "a", remove: "a", left: ["b", "c"], nowActive: "b" },
    { case: "the active middle session", ids: ["a", "b", "c"], active: "b", remove: "b", left: ["a", "c"], nowActive: "a" },
    { case: "the active last session", ids: ["a", "b", "c"], active: "c", remove: "c", left: ["a", "b"], nowActive: "a" },
    { case: "the only session", ids: ["a"], active: "a", remove: "a", left: [], nowActive: null },
    { case: "a session that is not active", ids: ["a", "b", "c"], active: "c", remove: "a", left: ["b", "c"], nowActive: "c" },
    { case: "a session while none is active", ids: ["a", "b"], active: null, remove: "b", left: ["a"], nowActive: null },
  ])("closing $case", ({ ids, active, remove, left, nowActive }) => {
    openSessions(ids, active);
    state().removeSession(remove);
    expect(state().sessions.map((s) => s.id)).toEqual(left);
    expect(state().activeSessionId).toBe(nowActive);
  });
});

describe("updateSessionStatus", () => {
  it("sets the error text with the error status and drops it on any other status", () => {
    openSessions(["a", "b"], "a");
    const untouched = state().sessions[1];

    state().updateSessionStatus("a", "error", "TCP connect failed: refused");
    expect(state().sessions[0]).toMatchObject({ status: "error", error: "TCP connect failed: refused" });

    state().updateSessionStatus("a", "connected", "ignored without an error status");
    expect(state().sessions[0]?.status).toBe("connected");
    expect(state().sessions[0]).not.toHaveProperty("error");
    expect(state().sessions[1]).toBe(untouched);
  });

  it("changes nothing for an unknown session id", () => {
    openSessions(["a"], "a");
    const before = state().sessions;
    state().updateSessionStatus("missing", "error", "boom");
    expect(state().sessions).toBe(before);
  });

  it("leaves a record that a reader kept unchanged", () => {
    openSessions(["a"], "a");
    const kept = state().sessions[0];
    state().updateSessionStatus("a", "connected");
    expect(kept?.status).toBe("connecting");
  });
});

describe("appendSyncLog", () => {
  it("keeps the newest 50 entries, newest first", () => {
    for (let i = 1; i <= 51; i++) state().appendSyncLog(`sync ${i}`, i % 2 ? `detail ${i}` : undefined);
    const log = state().syncLog;
    expect(log).toHaveLength(50);
    expect(log[0]).toMatchObject({ action: "sync 51", detail: "detail 51" });
    expect(log[49]?.action).toBe("sync 2");
    expect(log[49]).not.toHaveProperty("detail");
    expect(new Set(log.map((entry) => entry.id)).size).toBe(50);
    expect(log[0]?.timestamp).toBeInstanceOf(Date);
  });
});

describe("servers", () => {
  it("replaces, appends and removes by id without touching kept records", () => {
    const web = makeServer({ id: "s1", name: "web1" });
    state().setServers([web, makeServer({ id: "s2", name: "db1" })]);

    state().updateServer({ ...web, name: "web-renamed" });
    expect(state().servers.map((s) => s.name)).toEqual(["web-renamed", "db1"]);
    expect(web.name).toBe("web1");

    const before = state().servers;
    state().updateServer(makeServer({ id: "unknown" }));
    expect(state().servers).toBe(before);

    state().addServer(makeServer({ id: "s1", name: "duplicate id" }));
    state().removeServer("s1");
    expect(state().servers.map((s) => s.id)).toEqual(["s2"]);
  });

  it("keeps an open session's copy of the server when the server is edited", () => {
    const web = makeServer({ id: "s1", name: "web1" });
    resetAppStore({ servers: [web], sessions: [makeSession({ id: "t1", server: web })], activeSessionId: "t1" });
    state().updateServer({ ...web, name: "renamed" });
    expect(state().sessions[0]?.server.name).toBe("web1");
  });
});

describe("flags and simple setters", () => {
  it("toggles each panel flag independently", () => {
    state().toggleSidebar();
    state().toggleInspector();
    state().toggleInspector();
    state().toggleAIAssistant();
    expect(state()).toMatchObject({ sidebarOpen: false, inspectorOpen: false, aiAssistantOpen: true });
  });

  it("starts with the documented values", () => {
    expect(state()).toMatchObject({
      servers: [],
      sessions: [],
      activeSessionId: null,
      activeView: "servers",
      sidebarSearch: "",
      sidebarOpen: true,
      isAuthenticated: false,
      syncStatus: "idle",
      lastSyncDate: null,
      syncedCommandCount: 0,
      syncLog: [],
      themeID: "phosphor",
      fontID: "jetbrains-mono",
    });
  });
});
