import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { FakeEmulator, fakeEmulatorModule } from "../test/fakeEmulator";
import { fakeHost } from "../test/fakeHost";
import { setClipboardContents, clipboardContents } from "../test/domStubs";
import { resetAppStore } from "../test/store";
import { SshTerminal } from "./SshTerminal";
import { closePromptInbox, openPromptInbox } from "./authPromptInbox";

vi.mock("./terminalEmulator", () => fakeEmulatorModule());

const ID = "session-srv-1-1000";

async function flush(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}

function prompt(nonce: number, text: string, echo: boolean) {
  act(() => fakeHost.emit(`ssh-auth-prompt-${ID}`, { sessionId: ID, nonce, instructions: "", prompt: text, echo }));
}

function key(init: KeyboardEventInit) {
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  act(() => {
    window.dispatchEvent(event);
  });
  return event;
}

/** A host whose ssh_shell_open answers when the test says so. */
function holdShellOpen() {
  let answer: (scrollback: string) => void = () => {};
  let fail: (error: string) => void = () => {};
  fakeHost.on("ssh_shell_open", () => new Promise<string>((resolve, reject) => ((answer = resolve), (fail = reject))));
  fakeHost.answer("ssh_shell_resize", null);
  fakeHost.answer("ssh_shell_write", null);
  return { answer: (text: string) => answer(text), fail: (error: string) => fail(error) };
}

describe("terminal view: login prompts", () => {
  it("answers a password prompt without drawing it; repeats of one prompt show once; Ctrl+C is ignored", async () => {
    fakeHost.answer("ssh_auth_respond", null);
    render(<SshTerminal sessionId={ID} status="connecting" />);
    await flush();
    const emulator = FakeEmulator.last();

    prompt(1, "Password: ", false);
    prompt(1, "Password: ", false);
    expect(emulator.screen()).toBe("\r\nPassword: ");
    expect(emulator.focused).toBe(true);

    act(() => emulator.type("\x7f"));
    act(() => emulator.type("s3"));
    act(() => emulator.type("\x03"));
    act(() => emulator.type("cret"));
    expect(emulator.screen()).toBe("\r\nPassword: ");
    act(() => emulator.type("\r"));
    expect(emulator.screen()).toBe("\r\nPassword: \r\n");
    await flush();
    expect(fakeHost.callsOf("ssh_auth_respond")).toEqual([{ id: ID, response: "s3cret" }]);
    expect(fakeHost.callsOf("ssh_shell_write")).toEqual([]);
  });

  it("a pasted user name and password answer both prompts and the password is never drawn", async () => {
    fakeHost.answer("ssh_auth_respond", null);
    render(<SshTerminal sessionId={ID} status="connecting" />);
    await flush();
    const emulator = FakeEmulator.last();

    prompt(1, "login as: ", true);
    act(() => emulator.type("admin\rhunter2\r"));
    prompt(2, "Password: ", false);
    await flush();

    expect(fakeHost.callsOf("ssh_auth_respond").map((a) => a.response)).toEqual(["admin", "hunter2"]);
    expect(emulator.screen()).toContain("login as: admin\r\n");
    expect(emulator.screen()).not.toContain("hunter2");
  });

  it("a new view for the same session shows the waiting prompt again, and shows instructions dimmed", async () => {
    const first = render(<SshTerminal sessionId={ID} status="connecting" />);
    await flush();
    prompt(7, "Password: ", false);
    first.unmount();
    expect(fakeHost.listenerCount(`ssh-auth-prompt-${ID}`)).toBe(0);

    render(<SshTerminal sessionId={ID} status="connecting" />);
    await flush();
    act(() =>
      fakeHost.emit(`ssh-auth-prompt-${ID}`, { sessionId: ID, nonce: 7, instructions: "Two\nlines", prompt: "Password: ", echo: false }),
    );
    expect(FakeEmulator.last().screen()).toBe("\x1b[2mTwo\r\nlines\x1b[0m\r\n\r\nPassword: ");
  });
});

describe("terminal view: a prompt asked before the view listens", () => {
  it("shows the waiting prompt at once, and a view opened after the answer does not show it again", async () => {
    fakeHost.answer("ssh_auth_respond", null);
    await openPromptInbox(ID);
    try {
      prompt(3, "Password: ", false);
      const first = render(<SshTerminal sessionId={ID} status="connecting" />);
      await flush();
      expect(FakeEmulator.last().screen()).toBe("\r\nPassword: ");
      act(() => FakeEmulator.last().type("pw\r"));
      await flush();
      expect(fakeHost.callsOf("ssh_auth_respond")).toEqual([{ id: ID, response: "pw" }]);
      first.unmount();

      render(<SshTerminal sessionId={ID} status="connecting" />);
      await flush();
      expect(FakeEmulator.last().screen()).toBe("");
    } finally {
      closePromptInbox(ID);
    }
    expect(fakeHost.listenerCount(`ssh-auth-prompt-${ID}`)).toBe(1); // the open view's own
  });
});

describe("terminal view: attaching the shell", () => {
  it("listens first, writes the scrollback, then the chunks held meanwhile, then live output; then sends the size", async () => {
    const host = holdShellOpen();
    render(<SshTerminal sessionId={ID} status="connected" />);
    await flush();
    const emulator = FakeEmulator.last();
    expect(fakeHost.listenerCount(`ssh-data-${ID}`)).toBe(1);
    expect(fakeHost.callsOf("ssh_shell_open")).toEqual([{ id: ID }]);

    act(() => fakeHost.emit(`ssh-data-${ID}`, "in the scrollback "));
    act(() => fakeHost.emit(`ssh-data-${ID}`, { seam: true }));
    act(() => fakeHost.emit(`ssh-data-${ID}`, "held-1 "));
    act(() => fakeHost.emit(`ssh-data-${ID}`, "held-2 "));
    expect(emulator.screen()).toBe("");

    host.answer("earlier output ");
    await flush();
    act(() => fakeHost.emit(`ssh-data-${ID}`, "live"));
    expect(emulator.screen()).toBe("earlier output held-1 held-2 live");
    expect(fakeHost.callsOf("ssh_shell_resize")).toEqual([{ id: ID, cols: 80, rows: 24 }]);

    // Later size changes reach the shell.
    emulator.fitTo = { cols: 120, rows: 40 };
    act(() => window.dispatchEvent(new Event("resize")));
    expect(fakeHost.callsOf("ssh_shell_resize").at(-1)).toEqual({ id: ID, cols: 120, rows: 40 });

    act(() => emulator.type("ls\r"));
    await flush();
    expect(fakeHost.callsOf("ssh_shell_write")).toEqual([{ id: ID, data: "ls\r" }]);
  });

  it("does not show output twice when re-attaching to a running shell", async () => {
    const host = holdShellOpen();
    render(<SshTerminal sessionId={ID} status="connected" />);
    await flush();
    host.answer("$ make\r\nstep 1\r\nstep 2\r\n$ ");
    await flush();
    // Emitted before the scrollback was taken, delivered after the answer; then the host's seam.
    act(() => fakeHost.emit(`ssh-data-${ID}`, "step 2\r\n$ "));
    act(() => fakeHost.emit(`ssh-data-${ID}`, { seam: true }));
    // A fresh prompt that looks like the end of the scrollback is new output all the same.
    act(() => fakeHost.emit(`ssh-data-${ID}`, "\r\n$ "));
    expect(FakeEmulator.last().screen()).toBe("$ make\r\nstep 1\r\nstep 2\r\n$ \r\n$ ");
  });

  it("says when the shell has ended, and again for keys typed after, which are not sent", async () => {
    const host = holdShellOpen();
    render(<SshTerminal sessionId={ID} status="connected" />);
    await flush();
    host.answer("");
    await flush();
    const emulator = FakeEmulator.last();
    act(() => fakeHost.emit(`ssh-data-${ID}`, "logout\r\n"));
    act(() => fakeHost.emit(`ssh-shell-ended-${ID}`, { sessionId: ID, reason: "" }));
    await flush();
    expect(emulator.screen()).toBe("logout\r\n\r\n[Session ended]\r\n");

    vi.spyOn(performance, "now").mockReturnValue(performance.now() + 5000);
    act(() => emulator.type("ls\r"));
    act(() => emulator.type("x"));
    await flush();
    expect(fakeHost.callsOf("ssh_shell_write")).toEqual([]);
    expect(emulator.screen()).toBe("logout\r\n\r\n[Session ended]\r\n\r\n[Session ended]\r\n");
    vi.restoreAllMocks();
  });

  it("shows why a dropped connection ended the shell, and a failed write", async () => {
    const host = holdShellOpen();
    fakeHost.on("ssh_shell_write", () => Promise.reject("Session not found"));
    render(<SshTerminal sessionId={ID} status="connected" />);
    await flush();
    host.answer("");
    await flush();
    const emulator = FakeEmulator.last();
    act(() => emulator.type("a"));
    await flush();
    expect(emulator.screen()).toBe("\r\n\x1b[31mWrite failed: Session not found\x1b[0m\r\n");
    act(() => fakeHost.emit(`ssh-shell-ended-${ID}`, { sessionId: ID, reason: "Read failed: [Session(-43)] Failure" }));
    await flush();
    expect(emulator.screen()).toContain("\r\n\x1b[31mRead failed: [Session(-43)] Failure\x1b[0m\r\n[Session ended]\r\n");
  });

  it("acknowledges drawn output to the host in steps", async () => {
    const host = holdShellOpen();
    fakeHost.answer("ssh_shell_ack", null);
    render(<SshTerminal sessionId={ID} status="connected" />);
    await flush();
    host.answer("");
    await flush();
    act(() => fakeHost.emit(`ssh-data-${ID}`, "x".repeat(100_000)));
    act(() => fakeHost.emit(`ssh-data-${ID}`, "y".repeat(100_000)));
    await flush();
    expect(fakeHost.callsOf("ssh_shell_ack")).toEqual([{ id: ID, chars: 200_000 }]);
  });

  it("a failed shell open shows the red line and stops listening", async () => {
    const host = holdShellOpen();
    render(<SshTerminal sessionId={ID} status="connected" />);
    await flush();
    host.fail("Channel open failed: [Session(-21)] Channel open failure");
    await flush();
    expect(FakeEmulator.last().screen()).toBe("\x1b[31mShell open failed: Channel open failed: [Session(-21)] Channel open failure\x1b[0m");
    expect(fakeHost.listenerCount(`ssh-data-${ID}`)).toBe(0);
    expect(fakeHost.callsOf("ssh_shell_resize")).toEqual([]);
  });

  it("a failed listener shows the red line, and the shell is still opened", async () => {
    const host = holdShellOpen();
    render(<SshTerminal sessionId="bad id" status="connected" />);
    await flush();
    expect(FakeEmulator.last().screen()).toBe(
      "\x1b[31mEvent listener failed: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.\x1b[0m",
    );
    expect(fakeHost.callsOf("ssh_shell_open")).toEqual([{ id: "bad id" }]);
    host.answer("");
  });

  it("input typed for a prompt that never came is dropped when the shell attaches", async () => {
    fakeHost.answer("ssh_auth_respond", null);
    const host = holdShellOpen();
    const view = render(<SshTerminal sessionId={ID} status="connecting" />);
    await flush();
    const emulator = FakeEmulator.last();
    prompt(1, "Password: ", false);
    act(() => emulator.type("right\rextra"));
    view.rerender(<SshTerminal sessionId={ID} status="connected" />);
    await flush();
    host.answer("");
    await flush();
    act(() => emulator.type("x"));
    await flush();
    expect(fakeHost.callsOf("ssh_shell_write")).toEqual([{ id: ID, data: "x" }]);
  });

  it("leaves no host listener behind when unmounted before the subscription completes, and writes nothing after", async () => {
    holdShellOpen();
    const view = render(<SshTerminal sessionId={ID} status="connected" />);
    view.unmount();
    await flush();
    expect(fakeHost.listenerCount(`ssh-data-${ID}`)).toBe(0);
    expect(FakeEmulator.last().disposed).toBe(true);
    expect(FakeEmulator.last().listenerCount()).toBe(0);
  });
});

describe("terminal view: preferences, keys, clipboard and search", () => {
  it("creates the emulator from the stored preferences and the app theme", async () => {
    localStorage.setItem("win.terminal.fontSize", "17");
    localStorage.setItem("win.terminal.fontName", JSON.stringify("Fira Code"));
    localStorage.setItem("win.terminal.cursorStyle", JSON.stringify("bar"));
    localStorage.setItem("win.terminal.scrollbackLines", "5000");
    resetAppStore({ themeID: "ember" });
    render(<SshTerminal sessionId={ID} status="connecting" />);
    const emulator = FakeEmulator.last();
    expect(emulator.options).toMatchObject({
      fontFamily: "'Fira Code', 'JetBrains Mono', Consolas, monospace",
      fontSize: 17,
      cursorStyle: "bar",
      scrollback: 5000,
    });
    expect(emulator.theme).toMatchObject({ background: "#0D0800", foreground: "#FFB800", selectionBackground: "#00ff4140" });
    expect(emulator.parent).not.toBeNull();
  });

  it.each([
    [24, { key: "=", ctrlKey: true }, 24],
    [23, { key: "+", ctrlKey: true }, 24],
    [8, { key: "-", ctrlKey: true }, 8],
    [13, { key: "-", ctrlKey: true }, 12],
  ])("zoom from %s with %o gives %s, without touching the preference", (start, init, expected) => {
    localStorage.setItem("win.terminal.fontSize", String(start));
    render(<SshTerminal sessionId={ID} status="connecting" />);
    const event = key(init);
    expect(event.defaultPrevented).toBe(true);
    expect(FakeEmulator.last().fontSize).toBe(expected);
    expect(localStorage.getItem("win.terminal.fontSize")).toBe(String(start));
  });

  it("right click pastes the clipboard through the emulator's paste, as one write", async () => {
    fakeHost.answer("ssh_shell_write", null);
    render(<SshTerminal sessionId={ID} status="disconnected" />);
    const view = FakeEmulator.last().parent!.parentElement!;

    setClipboardContents("");
    fireEvent.contextMenu(view);
    await flush();
    expect(fakeHost.callsOf("ssh_shell_write")).toEqual([]);

    setClipboardContents("echo one\necho two\n");
    const notCancelled = fireEvent.contextMenu(view);
    await flush();
    expect(notCancelled).toBe(false);
    expect(FakeEmulator.last().pastes).toEqual(["echo one\necho two\n"]);
    expect(fakeHost.callsOf("ssh_shell_write")).toEqual([{ id: ID, data: "echo one\recho two\r" }]);
  });

  it("leaves the right click alone when paste on right click is off", async () => {
    localStorage.setItem("win.terminal.pasteOnRightClick", "false");
    setClipboardContents("text");
    render(<SshTerminal sessionId={ID} status="disconnected" />);
    expect(fireEvent.contextMenu(FakeEmulator.last().parent!.parentElement!)).toBe(true);
    await flush();
    expect(FakeEmulator.last().pastes).toEqual([]);
  });

  it("copies a selection only when copy on select is on", async () => {
    render(<SshTerminal sessionId={ID} status="disconnected" />);
    act(() => FakeEmulator.last().select("first"));
    await flush();
    expect(clipboardContents()).toBe("");

    localStorage.setItem("win.terminal.copyOnSelect", "true");
    render(<SshTerminal sessionId={ID} status="disconnected" />);
    act(() => FakeEmulator.last().select("uptime"));
    await flush();
    expect(clipboardContents()).toBe("uptime");
  });

  it("takes the keyboard focus when shown", () => {
    render(<SshTerminal sessionId={ID} status="connected" />);
    expect(FakeEmulator.last().focused).toBe(true);
  });

  it("Ctrl+Shift+C copies the selection and Ctrl+Shift+V pastes; without Shift the keys reach the shell", async () => {
    render(<SshTerminal sessionId={ID} status="disconnected" />);
    const emulator = FakeEmulator.last();
    setClipboardContents("before");
    act(() => emulator.select("uname -a"));
    expect(emulator.pressKey({ key: "C", ctrlKey: true, shiftKey: true })).toBe(false);
    await flush();
    expect(clipboardContents()).toBe("uname -a");

    setClipboardContents("whoami\n");
    expect(emulator.pressKey({ key: "V", ctrlKey: true, shiftKey: true })).toBe(false);
    await flush();
    expect(emulator.pastes).toEqual(["whoami\n"]);

    expect(emulator.pressKey({ key: "c", ctrlKey: true })).toBe(true);
    expect(emulator.pressKey({ key: "v", ctrlKey: true })).toBe(true);
    expect(emulator.pressKey({ key: "C", shiftKey: true })).toBe(true);
  });

  it("Ctrl+F opens the search bar, which searches as the text changes but not for empty text; Esc closes it", () => {
    render(<SshTerminal sessionId={ID} status="disconnected" />);
    expect(key({ key: "f", ctrlKey: true }).defaultPrevented).toBe(true);
    const field = screen.getByPlaceholderText("Search...");
    expect(field).toHaveFocus();

    fireEvent.change(field, { target: { value: "err" } });
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.change(field, { target: { value: "" } });
    expect(FakeEmulator.last().searches).toEqual(["err", "err"]);

    key({ key: "Escape" });
    expect(screen.queryByPlaceholderText("Search...")).toBeNull();
  });
});
