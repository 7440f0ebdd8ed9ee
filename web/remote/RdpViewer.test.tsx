import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation, useNavigate, type NavigateFunction } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeHost } from "../test/fakeHost";
import { triggerResize } from "../test/domStubs";
import { makeServer, makeSession } from "../test/records";
import { resetAppStore } from "../test/store";
import { useAppStore } from "../shell/store";
import { RdpViewer } from "./RdpViewer";

const server = makeServer({ id: "srv-1", name: "win1", host: "10.0.0.9", port: 3390, username: "admin", connectionType: "rdp" });
const other = makeServer({ id: "srv-2", name: "win2", host: "10.0.0.10", port: 3389, username: "ops", connectionType: "rdp" });
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

let navigateTo: NavigateFunction;
function Probe() {
  navigateTo = useNavigate();
  return <output data-testid="location">{useLocation().pathname}</output>;
}

function renderViewer(path = "/rdp/srv-1") {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/rdp/:id" element={<><RdpViewer /><Probe /></>} />
        <Route path="/" element={<Probe />} />
      </Routes>
    </MemoryRouter>,
  );
}

async function flush(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
}

const location = () => screen.getByTestId("location").textContent;
const pill = () => document.querySelector("[data-state]")?.getAttribute("data-state");
const canvas = () => screen.getByLabelText("Remote desktop") as HTMLCanvasElement;
const dialog = () => screen.queryByRole("dialog", { name: /^Connect to/ });

// A fake 2D context that records what the viewer draws.
let drawn: { x: number; y: number; width: number; height: number }[] = [];
beforeEach(() => {
  drawn = [];
  const context = {
    createImageData: (width: number, height: number) => ({ width, height, data: new Uint8ClampedArray(width * height * 4) }),
    putImageData: (image: ImageData, x: number, y: number) => drawn.push({ x, y, width: image.width, height: image.height }),
  };
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation((() => context) as never);
});

afterEach(() => {
  vi.useRealTimers();
});

/** A host whose connect behaves as the real one: "connecting", the resize, "connected", then it answers. */
function workingHost(confirmed = { width: 1024, height: 768 }) {
  fakeHost.answer("rdp_is_connected", false);
  fakeHost.answer("rdp_disconnect", null);
  fakeHost.answer("rdp_request_redraw", null);
  fakeHost.answer("rdp_resize", null);
  fakeHost.answer("rdp_send_key", null);
  fakeHost.answer("rdp_send_mouse", null);
  fakeHost.on("rdp_connect", (args) => {
    const id = args.id as string;
    fakeHost.emit(`rdp-status-${id}`, { sessionId: id, status: "connecting", message: null });
    fakeHost.emit(`rdp-resize-${id}`, { sessionId: id, ...confirmed });
    fakeHost.emit(`rdp-status-${id}`, { sessionId: id, status: "connected", message: null });
    return null;
  });
}

async function submitDialog(password = "pw-1", username?: string) {
  const panel = dialog()!;
  if (username !== undefined) fireEvent.change(within(panel).getByLabelText("Username"), { target: { value: username } });
  fireEvent.change(within(panel).getByLabelText("Password"), { target: { value: password } });
  fireEvent.click(within(panel).getByText("Connect"));
  await flush();
}

async function connectedViewer(): Promise<string> {
  workingHost();
  resetAppStore({ servers: [server, other] });
  renderViewer();
  await flush();
  await submitDialog();
  expect(pill()).toBe("connected");
  return fakeHost.callsOf("rdp_connect")[0]!.id as string;
}

function frame(id: string, x = 0, y = 0, width = 2, height = 2) {
  return { sessionId: id, x, y, width, height, pixels: Buffer.alloc(width * height * 4, 7).toString("base64") };
}

describe("entry check", () => {
  it("without a session of the server it asks for credentials and calls nothing", async () => {
    workingHost();
    resetAppStore({ servers: [server] });
    renderViewer();
    await flush();
    expect(pill()).toBe("prompting");
    expect(within(dialog()!).getByText("Remote Desktop at 10.0.0.9:3390")).toBeInTheDocument();
    expect(within(dialog()!).getByLabelText("Username")).toHaveValue("admin");
    expect(fakeHost.calls).toEqual([]);
  });

  it("re-attaches to a running session: listens to all three events, then asks for a redraw", async () => {
    workingHost();
    let listenersAtRedraw: number[] = [];
    fakeHost.answer("rdp_is_connected", true);
    fakeHost.on("rdp_request_redraw", ({ id }) => {
      listenersAtRedraw = ["status", "resize", "frame"].map((kind) => fakeHost.listenerCount(`rdp-${kind}-${id}`));
      fakeHost.emit(`rdp-resize-${id}`, { sessionId: id, width: 800, height: 600 });
      fakeHost.emit(`rdp-frame-${id}`, frame(id as string, 0, 0, 4, 4));
      return null;
    });
    const running = makeSession({ id: "live-1", server, protocol: "rdp", status: "connected" });
    resetAppStore({ servers: [server], sessions: [running] });
    renderViewer();
    await flush();

    expect(fakeHost.calls.map((c) => c.cmd)).toEqual(["rdp_is_connected", "rdp_request_redraw"]);
    expect(listenersAtRedraw).toEqual([1, 1, 1]);
    expect(pill()).toBe("connected");
    expect(useAppStore.getState().activeSessionId).toBe("live-1");
    expect(dialog()).toBeNull();
    expect([canvas().width, canvas().height]).toEqual([800, 600]);
    expect(drawn).toEqual([{ x: 0, y: 0, width: 4, height: 4 }]);
  });

  it.each([
    ["answers false", () => fakeHost.answer("rdp_is_connected", false)],
    ["fails", () => fakeHost.fail("rdp_is_connected", "Remote desktop is not available: x")],
  ])("a session the host %s is removed and the dialog opens", async (_case, answer) => {
    workingHost();
    answer();
    const dead = makeSession({ id: "dead-1", server, protocol: "rdp", status: "connected" });
    const ssh = makeSession({ id: "session-srv-1-1", server, protocol: "ssh", status: "connected" });
    resetAppStore({ servers: [server], sessions: [ssh, dead] });
    renderViewer();
    await flush();
    expect(useAppStore.getState().sessions.map((s) => s.id)).toEqual(["session-srv-1-1"]);
    expect(pill()).toBe("prompting");
  });

  it("cancelling the dialog leaves for / without any host call", async () => {
    workingHost();
    resetAppStore({ servers: [server] });
    renderViewer();
    await flush();
    fireEvent.click(within(dialog()!).getByText("Cancel"));
    await flush();
    expect(location()).toBe("/");
    expect(fakeHost.calls).toEqual([]);
  });

  it("an unknown server shows the placeholder; the check runs once the server arrives", async () => {
    workingHost();
    resetAppStore({ servers: [other] });
    renderViewer();
    await flush();
    expect(screen.getByText("Server not here")).toBeInTheDocument();
    act(() => useAppStore.getState().addServer(server));
    await flush();
    expect(pill()).toBe("prompting");
  });
});

describe("connect", () => {
  it("ends the server's old sessions, listens, then connects with the preferences", async () => {
    localStorage.setItem("win.rdp.quality", JSON.stringify("low"));
    localStorage.setItem("win.rdp.resolution", JSON.stringify("1366x768"));
    localStorage.setItem("win.rdp.visualEffects", "true");
    workingHost();
    let listenersAtConnect: number[] = [];
    fakeHost.on("rdp_connect", (args) => {
      listenersAtConnect = ["status", "resize", "frame"].map((kind) => fakeHost.listenerCount(`rdp-${kind}-${args.id}`));
      return null;
    });
    const failed = makeSession({ id: "old-1", server, protocol: "rdp", status: "error", error: "x" });
    const elsewhere = makeSession({ id: "old-2", server: other, protocol: "rdp", status: "connected" });
    resetAppStore({ servers: [server, other], sessions: [elsewhere] });
    renderViewer();
    await flush();
    // A failed session of this server, as a connect that failed earlier leaves it.
    act(() => useAppStore.getState().addSession(failed));
    await submitDialog("  spaced pw ", "  administrator ");

    expect(fakeHost.calls.map((c) => c.cmd)).toEqual(["rdp_disconnect", "rdp_connect"]);
    expect(fakeHost.callsOf("rdp_disconnect")).toEqual([{ id: "old-1" }]);
    const [args] = fakeHost.callsOf("rdp_connect");
    expect(args).toEqual({
      id: expect.stringMatching(UUID),
      host: "10.0.0.9",
      port: 3390,
      username: "administrator",
      password: "  spaced pw ",
      domain: null,
      colorDepth: 16,
      lossy: true,
      visualEffects: true,
      audio: false,
      width: 1366,
      height: 768,
    });
    expect(listenersAtConnect).toEqual([1, 1, 1]);
    // The host said nothing, but its answer counts as connected.
    expect(pill()).toBe("connected");
    const sessions = useAppStore.getState().sessions;
    expect(sessions.map((s) => [s.id, s.protocol, s.status])).toEqual([
      ["old-2", "rdp", "connected"],
      [args!.id, "rdp", "connected"],
    ]);
    expect(useAppStore.getState().activeSessionId).toBe(args!.id);
  });

  it("follows the host's events: the confirmed size, frames, then the connected state", async () => {
    const id = await connectedViewer();
    expect([canvas().width, canvas().height]).toEqual([1024, 768]);
    expect(canvas()).toBeVisible();
    act(() => fakeHost.emit(`rdp-frame-${id}`, frame(id, 10, 20)));
    act(() => fakeHost.emit(`rdp-frame-${id}`, { ...frame(id, 0, 0), width: 3 }));
    act(() => fakeHost.emit("rdp-frame-someone-else", frame("someone-else")));
    expect(drawn).toEqual([{ x: 10, y: 20, width: 2, height: 2 }]);
  });

  it("in fit mode asks for the size of the area the desktop is shown in", async () => {
    workingHost();
    resetAppStore({ servers: [server] });
    renderViewer();
    await flush();
    const area = canvas().parentElement!;
    Object.defineProperties(area, { clientWidth: { value: 901 }, clientHeight: { value: 555 } });
    await submitDialog();
    expect(fakeHost.callsOf("rdp_connect")[0]).toMatchObject({ width: 900, height: 554, colorDepth: 32, lossy: false });
  });

  it.each([
    ["a text", "Could not reach 10.0.0.9:3390: Connection refused", "Could not reach 10.0.0.9:3390: Connection refused"],
    ["an Error", new Error("TLS upgrade failed: x"), "TLS upgrade failed: x"],
    ["an object with a message", { message: "RDP handshake failed: y" }, "RDP handshake failed: y"],
    ["an object without one", { code: 5 }, "Connect failed"],
    ["null", null, "Connect failed"],
  ])("a rejection as %s shows its text; Try again opens the dialog", async (_case, rejection, text) => {
    workingHost();
    fakeHost.on("rdp_connect", () => {
      throw rejection;
    });
    resetAppStore({ servers: [server] });
    renderViewer();
    await flush();
    await submitDialog();
    expect(pill()).toBe("error");
    expect(screen.getByText("Connection failed")).toBeInTheDocument();
    expect(screen.getByTestId("rdp-error")).toHaveTextContent(text);
    const [session] = useAppStore.getState().sessions;
    expect(session).toMatchObject({ status: "error", error: text });
    expect(fakeHost.listenerCount(`rdp-status-${session!.id}`)).toBe(0);

    fireEvent.click(screen.getByText("Try again"));
    await flush();
    expect(pill()).toBe("prompting");
  });

  it("an error status shows its message, or a fixed text without one", async () => {
    workingHost();
    fakeHost.on("rdp_connect", (args) => {
      fakeHost.emit(`rdp-status-${args.id}`, { sessionId: args.id, status: "error", message: null });
      return new Promise(() => {});
    });
    resetAppStore({ servers: [server] });
    renderViewer();
    await flush();
    await submitDialog();
    expect(screen.getByTestId("rdp-error")).toHaveTextContent("Connection error");
    expect(useAppStore.getState().sessions[0]).toMatchObject({ status: "error" });
  });

  it("a late rejection of an older connect leaves the newer session alone", async () => {
    workingHost();
    const pending: ((reason: unknown) => void)[] = [];
    fakeHost.on("rdp_connect", (args) => {
      if (pending.length === 0) {
        // The first connect reports its error at once but answers only later.
        fakeHost.emit(`rdp-status-${args.id}`, { sessionId: args.id, status: "error", message: "RDP handshake failed: slow" });
        return new Promise((_resolve, reject) => pending.push(reject));
      }
      return new Promise(() => {});
    });
    resetAppStore({ servers: [server] });
    renderViewer();
    await flush();
    await submitDialog("first");
    fireEvent.click(screen.getByText("Try again"));
    await flush();
    await submitDialog("second");
    const second = fakeHost.callsOf("rdp_connect")[1]!.id as string;
    expect(pill()).toBe("connecting");

    pending[0]!("RDP handshake failed: slow");
    await flush();
    expect(pill()).toBe("connecting");
    expect(useAppStore.getState().sessions.map((s) => [s.id, s.status])).toEqual([[second, "connecting"]]);
    act(() => fakeHost.emit(`rdp-status-${second}`, { sessionId: second, status: "connected", message: null }));
    expect(pill()).toBe("connected");
  });

  it("a session closed while it connects is ended once the host knows it", async () => {
    workingHost();
    let finish: () => void = () => {};
    fakeHost.on("rdp_connect", () => new Promise<null>((resolve) => (finish = () => resolve(null))));
    resetAppStore({ servers: [server] });
    renderViewer();
    await flush();
    await submitDialog();
    const id = fakeHost.callsOf("rdp_connect")[0]!.id;
    fireEvent.click(screen.getByTitle("Disconnect"));
    await flush();
    expect(location()).toBe("/");
    expect(fakeHost.callsOf("rdp_disconnect")).toEqual([{ id }]);

    finish();
    await flush();
    expect(fakeHost.callsOf("rdp_disconnect")).toEqual([{ id }, { id }]);
  });
});

describe("session end, disconnect and reconnect", () => {
  it("two disconnected statuses act as one and the last picture stays", async () => {
    const id = await connectedViewer();
    act(() => fakeHost.emit(`rdp-frame-${id}`, frame(id)));
    const disconnected = { sessionId: id, status: "disconnected", message: null };
    act(() => fakeHost.emit(`rdp-status-${id}`, disconnected));
    act(() => fakeHost.emit(`rdp-status-${id}`, { ...disconnected, message: "Disconnected" }));
    expect(pill()).toBe("disconnected");
    expect(useAppStore.getState().sessions).toEqual([]);
    expect(canvas()).toBeVisible();
    expect(drawn).toHaveLength(1);
    expect(screen.getByTitle("Close")).toBeInTheDocument();
    for (const kind of ["status", "resize", "frame"]) expect(fakeHost.listenerCount(`rdp-${kind}-${id}`)).toBe(0);

    fireEvent.keyDown(canvas(), { code: "KeyA" });
    await flush();
    expect(fakeHost.callsOf("rdp_send_key")).toEqual([]);
  });

  it("Disconnect ends the session, removes its tab and leaves for /", async () => {
    const id = await connectedViewer();
    fireEvent.click(screen.getByTitle("Disconnect"));
    await flush();
    expect(fakeHost.callsOf("rdp_disconnect")).toEqual([{ id }]);
    expect(useAppStore.getState().sessions).toEqual([]);
    expect(location()).toBe("/");
  });

  it("Reconnect connects again with the remembered credentials and a new session", async () => {
    const first = await connectedViewer();
    fireEvent.click(screen.getByTitle("RDP settings"));
    fireEvent.click(screen.getByText("Reconnect to apply"));
    await flush();
    expect(fakeHost.callsOf("rdp_disconnect")).toEqual([{ id: first }]);
    const [, second] = fakeHost.callsOf("rdp_connect");
    expect(second).toMatchObject({ username: "admin", password: "pw-1" });
    expect(second!.id).not.toBe(first);
    expect(useAppStore.getState().sessions.map((s) => s.id)).toEqual([second!.id]);
    expect(screen.queryByRole("dialog", { name: "RDP Settings" })).toBeNull();
  });

  it("Reconnect after a re-attach, with nothing typed, asks for credentials", async () => {
    workingHost();
    fakeHost.answer("rdp_is_connected", true);
    resetAppStore({ servers: [server], sessions: [makeSession({ id: "live-1", server, protocol: "rdp", status: "connected" })] });
    renderViewer();
    await flush();
    fireEvent.click(screen.getByTitle("RDP settings"));
    fireEvent.click(screen.getByText("Reconnect to apply"));
    await flush();
    expect(pill()).toBe("prompting");
    expect(fakeHost.callsOf("rdp_connect")).toEqual([]);
  });

  it("credentials typed for one server are never sent to another", async () => {
    await connectedViewer();
    fakeHost.answer("rdp_is_connected", true);
    act(() => useAppStore.getState().addSession(makeSession({ id: "live-2", server: other, protocol: "rdp", status: "connected" })));
    act(() => navigateTo("/rdp/srv-2"));
    await flush();
    expect(pill()).toBe("connected");
    expect(screen.getByText("win2")).toBeInTheDocument();

    fireEvent.click(screen.getByTitle("RDP settings"));
    fireEvent.click(screen.getByText("Reconnect to apply"));
    await flush();
    expect(fakeHost.callsOf("rdp_disconnect")).toEqual([{ id: "live-2" }]);
    expect(fakeHost.callsOf("rdp_connect")).toHaveLength(1);
    expect(pill()).toBe("prompting");
  });

  it("moving to another server leaves the first session running and stops following it", async () => {
    const id = await connectedViewer();
    act(() => navigateTo("/rdp/srv-2"));
    await flush();
    expect(pill()).toBe("prompting");
    expect(useAppStore.getState().sessions.map((s) => s.id)).toEqual([id]);
    expect(fakeHost.listenerCount(`rdp-status-${id}`)).toBe(0);
    // Closing from the header now concerns only the server shown.
    fireEvent.click(within(dialog()!).getByText("Cancel"));
    await flush();
    expect(fakeHost.callsOf("rdp_disconnect")).toEqual([]);
  });
});

describe("input", () => {
  function placeCanvas(rect: { left: number; top: number; width: number; height: number }) {
    vi.spyOn(canvas(), "getBoundingClientRect").mockReturnValue({ ...rect, right: 0, bottom: 0, x: rect.left, y: rect.top, toJSON: () => ({}) });
  }

  it("sends keys with their scan codes while connected and suppresses the browser's action", async () => {
    const id = await connectedViewer();
    const events = [
      fireEvent.keyDown(canvas(), { code: "NumpadEnter" }),
      fireEvent.keyUp(canvas(), { code: "NumpadEnter" }),
      fireEvent.keyDown(canvas(), { code: "MetaLeft" }),
    ];
    await flush();
    expect(events).toEqual([false, false, false]);
    expect(fakeHost.callsOf("rdp_send_key")).toEqual([
      { id, event: { scan_code: 28, down: true, extended: true } },
      { id, event: { scan_code: 28, down: false, extended: true } },
      { id, event: { scan_code: 0, down: true, extended: false } },
    ]);
  });

  it("leaves keys to the browser until connected", async () => {
    workingHost();
    resetAppStore({ servers: [server] });
    renderViewer();
    await flush();
    expect(fireEvent.keyDown(canvas(), { code: "KeyA" })).toBe(true);
    await flush();
    expect(fakeHost.callsOf("rdp_send_key")).toEqual([]);
  });

  it("scales the pointer to the remote desktop and clamps it", async () => {
    const id = await connectedViewer();
    placeCanvas({ left: 10, top: 20, width: 512, height: 384 });
    fireEvent.mouseMove(canvas(), { clientX: 10 + 100, clientY: 20 + 50 });
    fireEvent.mouseDown(canvas(), { clientX: 10 + 511.9, clientY: 20 + 383.9, button: 2 });
    fireEvent.mouseUp(canvas(), { clientX: 10 + 511.9, clientY: 20 + 383.9, button: 2 });
    fireEvent.wheel(canvas(), { clientX: 10, clientY: 20, deltaY: 120 });
    fireEvent.wheel(canvas(), { clientX: 10, clientY: 20, deltaY: -3 });
    await flush();
    expect(fakeHost.callsOf("rdp_send_mouse").map((c) => c.event)).toEqual([
      { x: 200, y: 100, button: 0, down: false, wheel: 0 },
      { x: 1023, y: 767, button: 2, down: true, wheel: 0 },
      { x: 1023, y: 767, button: 2, down: false, wheel: 0 },
      { x: 0, y: 0, button: 0, down: false, wheel: -1 },
      { x: 0, y: 0, button: 0, down: false, wheel: 1 },
    ]);
    expect(fakeHost.callsOf("rdp_send_mouse").every((c) => c.id === id)).toBe(true);
    expect(fireEvent.contextMenu(canvas())).toBe(false);
  });

  it("releases the keys and buttons still held when the canvas loses focus", async () => {
    await connectedViewer();
    placeCanvas({ left: 0, top: 0, width: 1024, height: 768 });
    fireEvent.keyDown(canvas(), { code: "ControlRight" });
    fireEvent.keyDown(canvas(), { code: "KeyC" });
    fireEvent.keyUp(canvas(), { code: "KeyC" });
    fireEvent.mouseDown(canvas(), { clientX: 30, clientY: 40, button: 0 });
    fireEvent.blur(canvas());
    fireEvent.blur(canvas());
    await flush();
    const sent = fakeHost.calls.filter((c) => c.cmd.startsWith("rdp_send_")).map((c) => c.args.event);
    expect(sent.slice(4)).toEqual([
      { scan_code: 29, down: false, extended: true },
      { x: 30, y: 40, button: 1, down: false, wheel: 0 },
    ]);
  });
});

describe("fit to window", () => {
  it("asks for the new size 400 ms after the last change, and only when it differs", async () => {
    const id = await connectedViewer();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const area = canvas().parentElement!;
    let size = { w: 1024, h: 768 };
    Object.defineProperties(area, { clientWidth: { get: () => size.w }, clientHeight: { get: () => size.h } });

    act(() => triggerResize(area)); // the observation made when observing starts
    size = { w: 900, h: 700 };
    act(() => triggerResize(area));
    act(() => vi.advanceTimersByTime(300));
    size = { w: 1201, h: 651 };
    act(() => triggerResize(area));
    act(() => vi.advanceTimersByTime(399));
    expect(fakeHost.callsOf("rdp_resize")).toEqual([]);
    act(() => vi.advanceTimersByTime(1));
    expect(fakeHost.callsOf("rdp_resize")).toEqual([{ id, width: 1200, height: 650 }]);
    expect(canvas().dataset.askedSize).toBe("1200x650");

    size = { w: 1024, h: 768 };
    act(() => triggerResize(area));
    act(() => vi.advanceTimersByTime(400));
    expect(fakeHost.callsOf("rdp_resize")).toHaveLength(1);
  });

  it("does not observe with a fixed resolution", async () => {
    localStorage.setItem("win.rdp.resolution", JSON.stringify("1024x768"));
    await connectedViewer();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const area = canvas().parentElement!;
    Object.defineProperties(area, { clientWidth: { value: 500 }, clientHeight: { value: 400 } });
    act(() => triggerResize(area));
    act(() => triggerResize(area));
    act(() => vi.advanceTimersByTime(1000));
    expect(fakeHost.callsOf("rdp_resize")).toEqual([]);
  });
});

describe("settings panel", () => {
  it("writes each change to its preference at once", async () => {
    workingHost();
    resetAppStore({ servers: [server] });
    renderViewer();
    await flush();
    fireEvent.click(screen.getByTitle("RDP settings"));
    const panel = screen.getByRole("dialog", { name: "RDP Settings" });
    fireEvent.change(within(panel).getByLabelText("Quality"), { target: { value: "balanced" } });
    fireEvent.change(within(panel).getByLabelText("Resolution"), { target: { value: "1600x900" } });
    fireEvent.click(within(panel).getByRole("switch", { name: "Remote audio" }));
    expect(localStorage.getItem("win.rdp.quality")).toBe('"balanced"');
    expect(localStorage.getItem("win.rdp.resolution")).toBe('"1600x900"');
    expect(localStorage.getItem("win.rdp.audio")).toBe("true");
    expect(within(panel).getByRole("switch", { name: "Remote audio" })).toHaveAttribute("title", "On");
    expect(within(panel).queryByText("Reconnect to apply")).toBeNull();
  });
});
