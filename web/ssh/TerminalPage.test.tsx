import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation, useNavigationType } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeEmulator, fakeEmulatorModule } from "../test/fakeEmulator";
import { fakeHost } from "../test/fakeHost";
import { makeServer, makeSession } from "../test/records";
import { resetAppStore } from "../test/store";
import { useAppStore } from "../shell/store";
import { TerminalPage } from "./TerminalPage";

vi.mock("./terminalEmulator", () => fakeEmulatorModule());

const server = makeServer({ id: "srv-1", name: "web1", username: "root", host: "10.0.0.5", port: 22 });

function Location() {
  const location = useLocation();
  return <output data-testid="location" data-navigation={useNavigationType()}>{location.pathname}</output>;
}

function renderPage(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/terminal/:id" element={<><TerminalPage /><Location /></>} />
        <Route path="/" element={<Location />} />
      </Routes>
    </MemoryRouter>,
  );
}

async function flush(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}

function location() {
  const probe = screen.getByTestId("location");
  return { path: probe.textContent, navigation: probe.dataset.navigation };
}

function quietHost() {
  fakeHost.answer("keychain_load", "pw");
  fakeHost.on("ssh_connect", () => new Promise(() => {}));
  fakeHost.answer("ssh_shell_open", "");
  fakeHost.answer("ssh_shell_resize", null);
  fakeHost.answer("ssh_disconnect", null);
}

afterEach(() => {
  vi.useRealTimers();
});

describe("terminal page: route resolution", () => {
  it("a server id with a live session goes to that session, replacing the history entry", async () => {
    quietHost();
    const live = makeSession({ id: "session-srv-1-5", server, status: "connected" });
    resetAppStore({ servers: [server], sessions: [live] });
    renderPage("/terminal/srv-1");
    await flush();
    expect(location()).toEqual({ path: "/terminal/session-srv-1-5", navigation: "REPLACE" });
    expect(useAppStore.getState()).toMatchObject({ activeServerId: "srv-1", activeSessionId: "session-srv-1-5" });
    expect(useAppStore.getState().sessions).toEqual([live]);
    expect(fakeHost.callsOf("ssh_connect")).toEqual([]);
  });

  it("a server id with only failed sessions drops them and opens one new session", async () => {
    quietHost();
    const failed = [
      makeSession({ id: "session-srv-1-1", server, status: "error", error: "x" }),
      makeSession({ id: "session-srv-1-2", server, status: "error", error: "y" }),
    ];
    const other = makeSession({ id: "session-srv-2-1", server: makeServer({ id: "srv-2" }), status: "error", error: "z" });
    resetAppStore({ servers: [server], sessions: [...failed, other] });
    renderPage("/terminal/srv-1");
    await flush();

    const sessions = useAppStore.getState().sessions;
    expect(sessions.map((s) => s.id)).toEqual(["session-srv-2-1", expect.stringMatching(/^session-srv-1-\d+$/)]);
    expect(location()).toEqual({ path: `/terminal/${sessions[1]!.id}`, navigation: "REPLACE" });
    expect(fakeHost.callsOf("ssh_disconnect")).toEqual([]);
    expect(fakeHost.callsOf("ssh_connect")).toHaveLength(1);
  });

  it("opens the session once the server arrives after the route", async () => {
    quietHost();
    renderPage("/terminal/srv-1");
    await flush();
    expect(screen.getByText("No servers yet")).toBeInTheDocument();
    act(() => useAppStore.getState().setServers([server]));
    await flush();
    expect(location().path).toMatch(/^\/terminal\/session-srv-1-\d+$/);
    expect(screen.getByText("web1")).toBeInTheDocument();
    expect(screen.getByText("root@10.0.0.5:22")).toBeInTheDocument();
  });

  it("a closed session's id shows the placeholder", async () => {
    resetAppStore({ servers: [server] });
    renderPage("/terminal/session-srv-1-99");
    await flush();
    expect(screen.getByText("Server not here")).toBeInTheDocument();
    expect(fakeHost.calls).toEqual([]);
  });
});

describe("terminal page: header, failure view and retry", () => {
  it.each([
    ["connected", "Disconnect session", "CONNECTED"],
    ["connecting", "Close session", "CONNECTING"],
  ] as const)("while %s the close button reads %s", async (status, title, chip) => {
    quietHost();
    resetAppStore({ servers: [server], sessions: [makeSession({ id: "s1", server, status })] });
    renderPage("/terminal/s1");
    await flush();
    expect(screen.getByText(chip.toLowerCase())).toBeInTheDocument();

    fireEvent.click(screen.getByTitle(title));
    await flush();
    expect(fakeHost.callsOf("ssh_disconnect")).toEqual([{ id: "s1" }]);
    expect(useAppStore.getState().sessions).toEqual([]);
    expect(location().path).toBe("/");
  });

  it("a failed session shows the host's text; Retry replaces it with a new session", async () => {
    quietHost();
    const failed = makeSession({ id: "session-srv-1-1", server, status: "error", error: "TCP connect failed: Connection refused" });
    resetAppStore({ servers: [server], sessions: [failed], activeSessionId: failed.id });
    renderPage(`/terminal/${failed.id}`);
    await flush();
    expect(screen.getByText("Connection failed")).toBeInTheDocument();
    expect(screen.getByText("TCP connect failed: Connection refused")).toBeInTheDocument();
    expect(FakeEmulator.instances.filter((e) => !e.disposed)).toHaveLength(0);

    fireEvent.click(screen.getByText("Retry Connection"));
    await flush();
    const sessions = useAppStore.getState().sessions;
    expect(sessions).toHaveLength(1);
    expect(sessions[0]!.id).not.toBe(failed.id);
    expect(location()).toEqual({ path: `/terminal/${sessions[0]!.id}`, navigation: "REPLACE" });
    expect(screen.getByTitle("Close session")).toBeInTheDocument();
  });

  it("a theme change shows the same shell again in a new view", async () => {
    quietHost();
    resetAppStore({ servers: [server], sessions: [makeSession({ id: "s1", server, status: "connected" })], themeID: "phosphor" });
    renderPage("/terminal/s1");
    await flush();
    const first = FakeEmulator.last();
    act(() => useAppStore.getState().setThemeID("dracula"));
    await flush();
    expect(first.disposed).toBe(true);
    expect(FakeEmulator.last().theme).toMatchObject({ background: "#282A36" });
    expect(fakeHost.callsOf("ssh_shell_open")).toEqual([{ id: "s1" }, { id: "s1" }]);
  });
});

describe("assistant panel", () => {
  it("answers each question with the fixed suggestion after 1.5 s and ignores blank input", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    quietHost();
    resetAppStore({ servers: [server], sessions: [makeSession({ id: "s1", server, status: "connecting" })] });
    renderPage("/terminal/s1");
    fireEvent.click(screen.getByTitle("Vintral AI Assistant"));
    expect(screen.getByText("Hello! I am your Vintral AI assistant. How can I help you manage this server?")).toBeInTheDocument();

    const field = screen.getByPlaceholderText("Ask Vintral AI...");
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.submit(field);
    expect(screen.queryByLabelText("Assistant is typing")).toBeNull();

    fireEvent.change(field, { target: { value: "df" } });
    fireEvent.submit(field);
    expect(field).toHaveValue("");
    expect(screen.getByText("df")).toBeInTheDocument();
    expect(screen.getByLabelText("Assistant is typing")).toBeInTheDocument();

    act(() => vi.advanceTimersByTime(1499));
    expect(screen.queryByText(/I understand you want to/)).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(
      screen.getByText(
        'I understand you want to: "df". Here is the command you can use: `sudo apt update && sudo apt upgrade -y`',
        { normalizer: (text) => text.replace(/\s+/g, " ") },
      ),
    ).toBeInTheDocument();
    expect(screen.queryByLabelText("Assistant is typing")).toBeNull();
  });
});

describe("statistics inspector", () => {
  it("the toggle shows the panel at the right, polling the page's session, and hides it again", async () => {
    quietHost();
    fakeHost.answer("ssh_get_stats", { cpu_percent: 3, mem_used: 0, mem_total: 0, disk_used: 0, disk_total: 0, load_avg: [0, 0, 0], uptime: "", os: "Linux" });
    resetAppStore({ servers: [server], sessions: [makeSession({ id: "s1", server, status: "connected" })] });
    renderPage("/terminal/s1");
    await flush();
    expect(screen.queryByLabelText("Server statistics")).toBeNull();

    fireEvent.click(screen.getByLabelText("Show statistics"));
    await flush();
    const panel = screen.getByLabelText("Server statistics");
    expect(panel.parentElement!.lastElementChild).toBe(panel);
    expect(fakeHost.callsOf("ssh_get_stats")).toEqual([{ id: "s1" }]);
    expect(screen.getByTestId("cpu-percent")).toHaveTextContent("3%");

    fireEvent.click(screen.getByLabelText("Hide statistics"));
    expect(screen.queryByLabelText("Server statistics")).toBeNull();
  });
});
