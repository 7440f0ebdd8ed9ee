import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useNavigate } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeHost } from "../../test/fakeHost";
import { makeServer, makeSession } from "../../test/records";
import { resetAppStore } from "../../test/store";
import { useAppStore } from "../../shell/store";
import type { FileEntry } from "./fileEntry";
import { SftpBrowser } from "./SftpBrowser";

const server = makeServer({ id: "srv-1", name: "web1" });

function file(path: string, overrides: Partial<FileEntry> = {}): FileEntry {
  const name = path.slice(path.lastIndexOf("/") + 1);
  return { name, path, size: 1536, is_dir: false, permissions: "644", modified: 1_600_000_000, ...overrides };
}

function dir(path: string): FileEntry {
  return file(path, { is_dir: true, size: 4096, permissions: "755" });
}

/** Listings by path; a path without one fails as the server would. */
function serveTree(tree: Record<string, FileEntry[]>) {
  fakeHost.on("sftp_list", ({ path }) => {
    const entries = tree[path as string];
    if (!entries) throw "Read dir failed: [SFTP(2)] no such file";
    return entries;
  });
}

/** Listings answered when the test says so, in any order. */
function heldListings() {
  const pending: { path: string; resolve(entries: FileEntry[]): void }[] = [];
  fakeHost.on("sftp_list", ({ path }) => new Promise((resolve) => pending.push({ path: path as string, resolve })));
  return pending;
}

async function flush(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}

function GoTo({ path }: { path: string }) {
  const navigate = useNavigate();
  return <button onClick={() => navigate(path)}>go {path}</button>;
}

function renderBrowser(path = "/files/srv-1", other = "/files/srv-2") {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/files/:id" element={<><SftpBrowser /><GoTo path={other} /></>} />
      </Routes>
    </MemoryRouter>,
  );
}

const names = () => screen.queryAllByTestId("file-name").map((n) => n.textContent);
const crumbs = () => within(screen.getByRole("navigation", { name: "Path" })).queryAllByRole("button").slice(1).map((b) => b.textContent);
const row = (name: string) => screen.getAllByRole("row").find((r) => within(r).queryByTestId("file-name")?.textContent === name)!;

beforeEach(() => {
  // jsdom lays nothing out; the list needs a height to know which rows are visible.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(600);
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(800);
});

describe("SFTP browser: session", () => {
  it("lists / at once with the server's connected session, opening none", async () => {
    serveTree({ "/": [file("/b.txt"), file("/a.txt"), dir("/A-dir")] });
    resetAppStore({
      servers: [server],
      sessions: [
        makeSession({ id: "rdp-1", server, protocol: "rdp", status: "connected" }),
        makeSession({ id: "old", server, status: "error", error: "x" }),
        makeSession({ id: "live", server, status: "connected" }),
      ],
    });
    renderBrowser();
    await flush();
    expect(fakeHost.callsOf("sftp_list")).toEqual([{ id: "live", path: "/" }]);
    expect(fakeHost.callsOf("ssh_connect")).toEqual([]);
    expect(names()).toEqual(["A-dir", "a.txt", "b.txt"]);
    const cells = within(row("a.txt")).getAllByRole("cell").map((c) => c.textContent);
    expect(cells.slice(1)).toEqual(["1.5 KB", expect.stringMatching(/\d/), "644"]);
    expect(within(row("A-dir")).getAllByRole("cell")[1]).toHaveTextContent("—");
  });

  it("with only a remote-desktop session opens an SSH session and waits for it", async () => {
    fakeHost.answer("keychain_load", "pw");
    fakeHost.on("ssh_connect", () => new Promise(() => {}));
    resetAppStore({ servers: [server], sessions: [makeSession({ id: "rdp-1", server, protocol: "rdp", status: "connected" })] });
    renderBrowser();
    await flush();
    const ssh = useAppStore.getState().sessions.filter((s) => s.protocol === "ssh");
    expect(ssh).toHaveLength(1);
    expect(ssh[0]).toMatchObject({ status: "connecting", server: { id: "srv-1" } });
    expect(screen.getByText("Connecting SFTP...")).toBeInTheDocument();
    expect(fakeHost.callsOf("sftp_list")).toEqual([]);

    // Connected: the listing follows.
    serveTree({ "/": [file("/x")] });
    act(() => useAppStore.getState().updateSessionStatus(ssh[0]!.id, "connected"));
    await flush();
    expect(fakeHost.callsOf("sftp_list")).toEqual([{ id: ssh[0]!.id, path: "/" }]);
    expect(names()).toEqual(["x"]);
  });

  it("an unknown server shows the placeholder and opens nothing", async () => {
    resetAppStore({ servers: [server] });
    renderBrowser("/files/nope");
    await flush();
    expect(screen.getByText("Server not here")).toBeInTheDocument();
    expect(fakeHost.calls).toEqual([]);
  });

  it("a failed connect shows its text; Retry connects again and drops the failed session", async () => {
    fakeHost.answer("keychain_load", "pw");
    fakeHost.on("ssh_connect", () => new Promise(() => {}));
    fakeHost.answer("ssh_disconnect", null);
    const failed = makeSession({ id: "failed", server, status: "error", error: "TCP connect failed: Connection refused" });
    resetAppStore({ servers: [server], sessions: [failed] });
    renderBrowser();
    await flush();
    expect(screen.getByRole("alert")).toHaveTextContent("SFTP Error");
    expect(screen.getByRole("alert")).toHaveTextContent("TCP connect failed: Connection refused");
    expect(fakeHost.callsOf("ssh_connect")).toEqual([]);

    fireEvent.click(screen.getByText("Retry"));
    await flush();
    const sessions = useAppStore.getState().sessions;
    expect(sessions).toHaveLength(1);
    expect(sessions[0]).toMatchObject({ status: "connecting" });
    expect(sessions[0]!.id).not.toBe("failed");
    expect(fakeHost.callsOf("ssh_connect")).toHaveLength(1);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("Connecting SFTP...")).toBeInTheDocument();
  });

  it("stays empty when its session's tab is closed", async () => {
    serveTree({ "/": [file("/x")] });
    resetAppStore({ servers: [server], sessions: [makeSession({ id: "live", server, status: "connected" })] });
    renderBrowser();
    await flush();
    act(() => useAppStore.getState().removeSession("live"));
    await flush();
    expect(screen.queryByRole("table")).toBeNull();
    expect(useAppStore.getState().sessions).toEqual([]);
  });
});

describe("SFTP browser: navigation and listings", () => {
  const tree = {
    "/": [dir("/var"), file("/notes")],
    "/var": [dir("/var/log")],
    "/var/log": [file("/var/log/syslog", { permissions: "600" }), dir("/var/log/my logs")],
    "/var/log/my logs": [file("/var/log/my logs/a\nb")],
  };

  beforeEach(() => {
    serveTree(tree);
    resetAppStore({ servers: [server], sessions: [makeSession({ id: "live", server, status: "connected" })] });
  });

  it("double-clicking folders, crumbs, Up and home set the path and list it", async () => {
    renderBrowser();
    await flush();
    const up = screen.getByLabelText("Up");
    expect(up).toBeDisabled();

    fireEvent.doubleClick(row("var"));
    await flush();
    fireEvent.doubleClick(row("log"));
    await flush();
    fireEvent.doubleClick(row("my logs"));
    await flush();
    expect(crumbs()).toEqual(["var", "log", "my logs"]);
    expect(names()).toEqual(["a\u21b5b"]);

    fireEvent.click(up);
    await flush();
    expect(crumbs()).toEqual(["var", "log"]);
    expect(names()).toEqual(["my logs", "syslog"]);

    fireEvent.click(screen.getByRole("button", { name: "var" }));
    await flush();
    expect(names()).toEqual(["log"]);

    fireEvent.click(screen.getByLabelText("Root folder"));
    await flush();
    expect(crumbs()).toEqual([]);
    expect(up).toBeDisabled();
    expect(fakeHost.callsOf("sftp_list").map((c) => c.path)).toEqual([
      "/", "/var", "/var/log", "/var/log/my logs", "/var/log", "/var", "/",
    ]);
  });

  it("another server's route starts again at / with that server's session", async () => {
    const other = makeServer({ id: "srv-2", name: "db1" });
    useAppStore.setState((state) => ({
      servers: [...state.servers, other],
      sessions: [...state.sessions, makeSession({ id: "live-2", server: other, status: "connected" })],
    }));
    renderBrowser();
    await flush();
    fireEvent.doubleClick(row("var"));
    await flush();
    fireEvent.click(screen.getByText("go /files/srv-2"));
    await flush();
    expect(crumbs()).toEqual([]);
    expect(fakeHost.callsOf("sftp_list").at(-1)).toEqual({ id: "live-2", path: "/" });
    expect(names()).toEqual(["var", "notes"]);
  });

  it("a click selects a row and shows its details; double-clicking a file only selects it", async () => {
    renderBrowser();
    await flush();
    fireEvent.doubleClick(row("var"));
    await flush();
    fireEvent.doubleClick(row("log"));
    await flush();
    fireEvent.click(row("syslog"));
    fireEvent.doubleClick(row("syslog"));
    await flush();
    expect(row("syslog")).toHaveAttribute("aria-selected", "true");
    const details = screen.getByRole("complementary", { name: "Details" });
    expect(details).toHaveTextContent("/var/log/syslog");
    expect(details).toHaveTextContent("600");
    expect(details).toHaveTextContent("1.5 KB");
    expect(fakeHost.callsOf("sftp_list")).toHaveLength(3);

    fireEvent.click(screen.getByLabelText("Refresh"));
    await flush();
    expect(screen.queryByRole("complementary", { name: "Details" })).toBeNull();
  });

  it("a failed listing shows the host's text in place of the entries; Retry lists that path again", async () => {
    renderBrowser();
    await flush();
    fakeHost.fail("sftp_list", "Read dir failed: [SFTP(3)] permission denied");
    fireEvent.doubleClick(row("var"));
    await flush();
    expect(screen.getByRole("alert")).toHaveTextContent("Read dir failed: [SFTP(3)] permission denied");
    expect(screen.queryByRole("table")).toBeNull();
    expect(crumbs()).toEqual(["var"]);

    serveTree(tree);
    fireEvent.click(screen.getByText("Retry"));
    await flush();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(names()).toEqual(["log"]);
    expect(fakeHost.callsOf("sftp_list").map((c) => c.path)).toEqual(["/", "/var", "/var"]);
  });
});

describe("SFTP browser: answers out of order and odd names", () => {
  beforeEach(() => {
    resetAppStore({ servers: [server], sessions: [makeSession({ id: "live", server, status: "connected" })] });
  });

  it("only the latest listing's answer is shown, and the path is the one navigated to", async () => {
    const pending = heldListings();
    renderBrowser();
    await flush();
    pending[0]!.resolve([dir("/slow"), dir("/fast")]);
    await flush();

    fireEvent.doubleClick(row("slow"));
    await flush();
    fireEvent.click(screen.getByLabelText("Root folder"));
    await flush();
    fireEvent.doubleClick(row("fast"));
    await flush();
    expect(pending.map((p) => p.path)).toEqual(["/", "/slow", "/", "/fast"]);
    pending[3]!.resolve([file("/fast/f1")]);
    await flush();
    pending[1]!.resolve([file("/slow/s1")]);
    pending[2]!.resolve([dir("/other")]);
    await flush();
    expect(crumbs()).toEqual(["fast"]);
    expect(names()).toEqual(["f1"]);
    expect(screen.getByLabelText("Refresh")).toBeEnabled();
  });

  it("shows no entries of another folder while a listing is out", async () => {
    const pending = heldListings();
    renderBrowser();
    await flush();
    pending[0]!.resolve([dir("/etc")]);
    await flush();
    fireEvent.doubleClick(row("etc"));
    await flush();
    expect(crumbs()).toEqual(["etc"]);
    expect(names()).toEqual([]);
    expect(screen.getByLabelText("Refresh")).toBeDisabled();
  });

  it("names that read the same after lossy decoding are told apart when selected", async () => {
    serveTree({ "/": [file("/\uFFFD.txt"), file("/\uFFFD.txt", { size: 10 }), file("/with space")] });
    renderBrowser();
    await flush();
    const rows = screen.getAllByRole("row").slice(1);
    expect(rows.map((r) => within(r).getByTestId("file-name").textContent)).toEqual(["with space", "\uFFFD.txt", "\uFFFD.txt"]);
    fireEvent.click(rows[2]!);
    expect(rows.map((r) => r.getAttribute("aria-selected"))).toEqual(["false", "false", "true"]);
    expect(screen.getByRole("complementary", { name: "Details" })).toHaveTextContent("10.0 B");
  });
});
