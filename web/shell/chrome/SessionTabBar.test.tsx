import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { fakeHost } from "../../test/fakeHost";
import { makeServer, makeSession } from "../../test/records";
import { resetAppStore } from "../../test/store";
import type { Session } from "../records";
import { useAppStore } from "../store";
import { SessionTabBar } from "./SessionTabBar";

const web = makeServer({ id: "s1", name: "web1", environment: "production" });
const db = makeServer({ id: "s2", name: "db1", environment: "staging" });
const desk = makeServer({ id: "s3", name: "desk1", connectionType: "rdp", environment: "development" });

const sshWeb = makeSession({ id: "session-s1-1", server: web, status: "connected" });
const sshDb = makeSession({ id: "session-s2-2", server: db, status: "connected" });
const rdpDesk = makeSession({ id: "0b5e6a52-2f7e-4d7b-9a53-3c1f0e9d8a11", server: desk, protocol: "rdp", status: "connected" });

function Location() {
  return <output data-testid="location">{useLocation().pathname}</output>;
}

function renderTabBar(sessions: Session[], activeSessionId: string | null = sessions[0]?.id ?? null, path = "/") {
  resetAppStore({ servers: [web, db, desk], sessions, activeSessionId });
  render(
    <MemoryRouter initialEntries={[path]}>
      <SessionTabBar />
      <Location />
    </MemoryRouter>,
  );
}

const location = () => screen.getByTestId("location").textContent;
const storeIds = () => useAppStore.getState().sessions.map((s) => s.id);
const tab = (name: string) => screen.getByRole("tab", { name: new RegExp(name) });

function openMenuOn(name: string, x = 100, y = 10) {
  fireEvent.contextMenu(within(tab(name)).getByText(name), { clientX: x, clientY: y });
}

async function choose(item: string) {
  fireEvent.click(screen.getByRole("menuitem", { name: item }));
}

function hostAnswersDisconnects() {
  fakeHost.answer("ssh_disconnect", null).answer("rdp_disconnect", null);
}

describe("SessionTabBar tabs", () => {
  it("draws one tab per session in order, marking the active one", () => {
    renderTabBar([sshWeb, rdpDesk, sshDb], rdpDesk.id);
    const tabs = screen.getAllByRole("tab");
    expect(tabs.map((t) => t.getAttribute("data-session-id"))).toEqual([sshWeb.id, rdpDesk.id, sshDb.id]);
    expect(tabs.map((t) => t.getAttribute("aria-selected"))).toEqual(["false", "true", "false"]);
  });

  it.each([
    { name: "web1", session: sshWeb, route: `/terminal/${sshWeb.id}` },
    { name: "desk1", session: rdpDesk, route: "/rdp/s3" },
  ])("a click on $name activates it and shows its route", async ({ name, session, route }) => {
    renderTabBar([sshWeb, rdpDesk, sshDb], sshDb.id, "/settings");
    fireEvent.click(tab(name));
    expect(useAppStore.getState().activeSessionId).toBe(session.id);
    expect(location()).toBe(route);
  });

  it("the close button closes an SSH session without activating or navigating", async () => {
    hostAnswersDisconnects();
    renderTabBar([sshWeb, sshDb], sshWeb.id, "/terminal/" + sshDb.id);
    fireEvent.click(screen.getByRole("button", { name: "Close db1" }));
    await waitFor(() => expect(storeIds()).toEqual([sshWeb.id]));
    expect(fakeHost.callsOf("ssh_disconnect")).toEqual([{ id: sshDb.id }]);
    expect(useAppStore.getState().activeSessionId).toBe(sshWeb.id);
    expect(location()).toBe("/terminal/" + sshDb.id);
  });

  it("closing an RDP tab waits for the disconnect and removes the tab even when it fails", async () => {
    let fail: (reason: string) => void = () => {};
    const disconnect = new Promise((_, reject) => (fail = reject));
    fakeHost.on("rdp_disconnect", () => disconnect);
    renderTabBar([rdpDesk, sshWeb]);
    fireEvent.click(screen.getByRole("button", { name: "Close desk1" }));
    expect(fakeHost.callsOf("rdp_disconnect")).toEqual([{ id: rdpDesk.id }]);
    expect(storeIds()).toEqual([rdpDesk.id, sshWeb.id]);

    await act(async () => fail("No active session: " + rdpDesk.id));
    expect(storeIds()).toEqual([sshWeb.id]);
    // The tab shrinks away before it leaves the page.
    await waitFor(() => expect(screen.queryByRole("tab", { name: /desk1/ })).toBeNull(), { timeout: 3000 });
  });

  it("New connection shows the server list", async () => {
    renderTabBar([sshWeb], sshWeb.id, `/terminal/${sshWeb.id}`);
    act(() => useAppStore.getState().setActiveView("terminal"));
    fireEvent.click(screen.getByRole("button", { name: "New connection" }));
    expect(location()).toBe("/");
    expect(useAppStore.getState().activeView).toBe("servers");
  });

  it("Show Sidebar appears only while the sidebar is hidden and brings it back", async () => {
    renderTabBar([]);
    expect(screen.queryByRole("button", { name: "Show Sidebar" })).toBeNull();
    act(() => useAppStore.getState().toggleSidebar());
    fireEvent.click(screen.getByRole("button", { name: "Show Sidebar" }));
    expect(useAppStore.getState().sidebarOpen).toBe(true);
  });

  it("ends in a drag region, while tabs and buttons are not", () => {
    renderTabBar([sshWeb]);
    const bar = screen.getByRole("tablist");
    expect(bar.lastElementChild).toHaveAttribute("data-drag-region", "true");
    expect(tab("web1")).toHaveClass("titlebar-no-drag");
    expect(tab("web1")).not.toHaveAttribute("data-drag-region");
  });
});

describe("SessionTabBar menu", () => {
  it("opens at the pointer for the tab right-clicked, suppressing the web view's menu", () => {
    vi.stubGlobal("innerWidth", 1100);
    renderTabBar([sshWeb, sshDb]);
    const shown = fireEvent.contextMenu(within(tab("db1")).getByRole("button"), { clientX: 1090, clientY: 12 });
    expect(shown).toBe(false);
    expect(screen.getByRole("menu").style.left).toBe("892px");

    // A second right-click replaces the menu rather than adding one.
    openMenuOn("web1", 3, 12);
    expect(screen.getAllByRole("menu")).toHaveLength(1);
    expect(screen.getByRole("menu").style.left).toBe("8px");
  });

  it("leaves the web view's menu alone outside the tabs", () => {
    renderTabBar([sshWeb]);
    expect(fireEvent.contextMenu(screen.getByRole("button", { name: "New connection" }))).toBe(true);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it.each([
    { case: "an inactive tab", active: sshWeb.id },
    { case: "the active tab", active: sshDb.id },
  ])("Close Others on $case closes the two others and keeps it", async ({ active }) => {
    hostAnswersDisconnects();
    renderTabBar([sshWeb, sshDb, rdpDesk], active);
    openMenuOn("db1");
    await choose("Close Others");
    expect(screen.queryByRole("menu")).toBeNull();
    await waitFor(() => expect(storeIds()).toEqual([sshDb.id]));
    expect(fakeHost.callsOf("ssh_disconnect")).toEqual([{ id: sshWeb.id }]);
    expect(fakeHost.callsOf("rdp_disconnect")).toEqual([{ id: rdpDesk.id }]);
    expect(useAppStore.getState().activeSessionId).toBe(sshDb.id);
  });

  it("Close All starts every close at once", async () => {
    const pending: Array<() => void> = [];
    const later = () => new Promise<null>((resolve) => pending.push(() => resolve(null)));
    fakeHost.on("ssh_disconnect", later).on("rdp_disconnect", later);
    renderTabBar([sshWeb, sshDb, rdpDesk]);
    openMenuOn("web1");
    await choose("Close All");
    await waitFor(() => expect(pending).toHaveLength(3));
    await act(async () => pending.forEach((resolve) => resolve()));
    expect(storeIds()).toEqual([]);
    expect(useAppStore.getState().activeSessionId).toBeNull();
  });

  it("Duplicate on an SSH tab opens a second tab for the server and shows it", async () => {
    fakeHost.on("keychain_load", () => new Promise(() => {}));
    renderTabBar([sshWeb], sshWeb.id, `/terminal/${sshWeb.id}`);
    openMenuOn("web1");
    await choose("Duplicate");
    await waitFor(() => expect(location()).not.toBe(`/terminal/${sshWeb.id}`));
    const second = useAppStore.getState().sessions[1]!;
    expect(second).toMatchObject({ protocol: "ssh", server: web, status: "connecting" });
    expect(second.id).not.toBe(sshWeb.id);
    expect(location()).toBe(`/terminal/${second.id}`);
    expect(screen.getAllByRole("tab", { name: /web1/ })).toHaveLength(2);
  });

  it("Duplicate on an RDP tab only shows the server's RDP page", async () => {
    renderTabBar([rdpDesk]);
    openMenuOn("desk1");
    await choose("Duplicate");
    expect(location()).toBe("/rdp/s3");
    expect(storeIds()).toEqual([rdpDesk.id]);
    expect(fakeHost.calls).toEqual([]);
  });

  it("Reconnect closes the SSH session first, then opens a new one", async () => {
    hostAnswersDisconnects();
    fakeHost.on("keychain_load", () => new Promise(() => {}));
    renderTabBar([sshWeb, sshDb], sshWeb.id);
    openMenuOn("web1");
    await choose("Reconnect");
    await waitFor(() => expect(location()).toMatch(/^\/terminal\/session-s1-/));
    const ids = storeIds();
    expect(ids).toHaveLength(2);
    expect(ids[0]).toBe(sshDb.id);
    expect(location()).toBe(`/terminal/${ids[1]}`);
    expect(fakeHost.calls.map((c) => c.cmd).slice(0, 2)).toEqual(["ssh_disconnect", "keychain_load"]);
  });

  it("Reconnect on an RDP tab goes on to the RDP page when the disconnect fails", async () => {
    fakeHost.fail("rdp_disconnect", "No active session: x");
    renderTabBar([rdpDesk]);
    openMenuOn("desk1");
    await choose("Reconnect");
    await waitFor(() => expect(location()).toBe("/rdp/s3"));
    expect(storeIds()).toEqual([]);
  });
});
