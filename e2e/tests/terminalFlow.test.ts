import { createHash } from "node:crypto";
import { readFileSync, readdirSync, writeFileSync, chmodSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { startKeyring, type Keyring } from "../harness/keyring.js";
import { startSshd, type Sshd } from "../harness/sshd.js";
import { Key, addServer, currentPath, goTo, sessions, typeInTerminal, waitForScreen } from "../harness/terminalPage.js";

// Output floods, large pastes and split characters between the shell and the screen, and a shell
// that ends, in the real window against a real OpenSSH server. Bounds are generous: the 60 s flood
// figures are taken by bench/terminal/run.
describe("terminal flow control in the window", () => {
  let display: Display;
  let keyring: Keyring;
  let sshd: Sshd;
  let app: App;
  let serial = 0;

  async function openShell(): Promise<string> {
    const serverId = `flow-${++serial}-${Date.now()}`;
    await addServer(app, { id: serverId, name: `flow ${serial}`, host: sshd.host, port: sshd.port, username: sshd.user });
    await app.invoke("keychain_save", { service: `vintral.server.password.${serverId}`, key: serverId, value: sshd.password });
    await goTo(app, `/terminal/${serverId}`);
    await app.driver.wait(async () => (await currentPath(app)).startsWith(`/terminal/session-${serverId}-`), 10_000);
    await waitForScreen(app, (text) => /\$ ?$/m.test(text), "no shell prompt");
    return (await currentPath(app)).split("/").pop()!;
  }

  /** Resident memory (MiB) of the application's process and of its web process. */
  function memory(): { host: number; web: number } {
    const rss = (pid: string) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0) / 1024;
    const cmdline = (pid: string) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, "utf8");
      } catch {
        return "";
      }
    };
    const parentOf = (pid: string) => {
      try {
        return /PPid:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? "";
      } catch {
        return "";
      }
    };
    const pids = readdirSync("/proc").filter((p) => /^\d+$/.test(p));
    const host = pids.find((p) => cmdline(p).includes(`--data-dir=${app.dataDir}`));
    if (!host) throw new Error("application process not found");
    const web = pids.find((p) => parentOf(p) === host && cmdline(p).includes("WebKitWebProcess"));
    return { host: rss(host), web: web ? rss(web) : 0 };
  }

  /** Records the shell's output in the page, as the terminal's own listener receives it. */
  async function recordOutput(sessionId: string): Promise<void> {
    await app.inPage(
      `window.__flowText = ""; await window.__VINTRAL_IPC__.listen(args[0], (e) => {
         if (typeof e.payload === "string") window.__flowText += e.payload;
       }); done(null);`,
      `ssh-data-${sessionId}`,
    );
  }

  const recordedLength = () => app.driver.executeScript("return window.__flowText.length") as Promise<number>;

  beforeAll(async () => {
    display = await startDisplay();
    keyring = await startKeyring();
    process.env.DBUS_SESSION_BUS_ADDRESS = keyring.busAddress;
    sshd = await startSshd();
    app = await startApp({ display });
    await app.driver.manage().window().setRect({ width: 1100, height: 700 });
    await app.driver
      .wait(() => app.driver.executeScript("return window.__VINTRAL_AUTOMATION__.store.getState().servers.length > 0"), 15_000)
      .catch(() => {});
  });

  afterAll(async () => {
    await app?.close();
    await sshd?.dispose();
    await keyring?.stop();
    await display?.stop();
  });

  it("keeps memory bounded during a flood, and Ctrl+C stops it with the next command answering", async () => {
    await openShell();
    const before = memory();
    await typeInTerminal(app, "yes flood-of-output-from-yes", Key.ENTER);
    const peak = { host: 0, web: 0 };
    for (let i = 0; i < 16; i++) {
      await new Promise((r) => setTimeout(r, 500));
      const now = memory();
      peak.host = Math.max(peak.host, now.host);
      peak.web = Math.max(peak.web, now.web);
    }
    // With the page's collector sized for a small machine the web process rises by about 70 MiB
    // and levels off (without that, 250 to 300 MiB within these 8 s and 450 MiB over 30 s); the
    // host has been seen 20 to 260 MiB up. These bounds catch growth without limit, as before flow
    // control, and the collector left at its default size.
    console.log(`resident growth during the flood (MiB): host ${(peak.host - before.host).toFixed(0)}, web ${(peak.web - before.web).toFixed(0)}`);
    expect(peak.host - before.host).toBeLessThan(500);
    expect(peak.web - before.web).toBeLessThan(200);

    await typeInTerminal(app, Key.chord(Key.CONTROL, "c"));
    await typeInTerminal(app, "echo stopped-$((3*11))", Key.ENTER);
    await waitForScreen(app, (text) => /^stopped-33$/m.test(text), "no answer after Ctrl+C", 15_000);
  });

  it("shows mixed 1- to 4-byte text exactly as the file holds it", async () => {
    const sessionId = await openShell();
    const pieces = ["a", "é", "ж", "א", "€", "中", "😀", "𝄞", "\n"];
    let content = "";
    for (let i = 0; content.length < 2_000_000; i++) content += pieces[(i * 7 + (i >> 3)) % pieces.length];
    const file = join(sshd.workDir, `mixed-${Date.now()}.txt`);
    writeFileSync(file, content);
    chmodSync(file, 0o644);
    await recordOutput(sessionId);
    await typeInTerminal(app, `stty -echo; echo BEGIN-$((2*2)); cat ${file}; echo END-$((5*5)); stty echo`, Key.ENTER);
    await app.driver.wait(() => app.driver.executeScript("return window.__flowText.includes('END-25')"), 120_000, "no end mark");
    const received = (await app.driver.executeScript(
      "const t = window.__flowText; return t.slice(t.indexOf('BEGIN-4\\r\\n') + 9, t.indexOf('END-25'));",
    )) as string;
    const digest = (text: string) => createHash("sha256").update(text).digest("hex");
    expect(received).not.toContain("\ufffd");
    expect(digest(received)).toBe(digest(content.replace(/\n/g, "\r\n")));
  });

  it("echoes a 2 MiB paste whole while the window answers", async () => {
    const sessionId = await openShell();
    await typeInTerminal(app, "stty -echo; cat", Key.ENTER);
    await new Promise((r) => setTimeout(r, 500));
    await recordOutput(sessionId);
    let paste = "";
    for (let i = 0; paste.length < 2 * 1024 * 1024; i++) paste += `pasted-${String(i).padStart(8, "0")}\n`;
    const started = Date.now();
    const write = await app.invoke("ssh_shell_write", { id: sessionId, data: paste });
    expect(write).toEqual({ ok: true, value: null });
    expect(Date.now() - started).toBeLessThan(5_000); // handed over, not waited out
    const trips: number[] = [];
    const expected = paste.length + paste.length / 17; // every line comes back with CR LF
    while ((await recordedLength()) < expected) {
      const sent = Date.now();
      await app.invoke("plugin:app|version");
      trips.push(Date.now() - sent);
      expect(Date.now() - started).toBeLessThan(120_000);
      await new Promise((r) => setTimeout(r, 100));
    }
    const text = (await app.driver.executeScript("return window.__flowText")) as string;
    expect(text).toBe(paste.replace(/\n/g, "\r\n"));
    expect(Math.max(...trips)).toBeLessThan(2_000);
    await typeInTerminal(app, Key.chord(Key.CONTROL, "c"));
  });

  it.each([
    ["the shell exits", "exit"],
    ["the connection drops", "kill -9 $PPID"],
  ])("turns the session to disconnected when %s, and says so for keys typed after", async (_name, command) => {
    const sessionId = await openShell();
    const sent = Date.now();
    await typeInTerminal(app, command, Key.ENTER);
    await app.driver.wait(
      async () => (await sessions(app)).find((s) => s.id === sessionId)?.status === "disconnected",
      10_000,
      "the session still shows connected",
    );
    expect(Date.now() - sent).toBeLessThan(2_000 + 1_000); // the driver's own round trips take some
    expect(await app.driver.executeScript("return document.body.innerText")).toMatch(/disconnected/i);
    await waitForScreen(app, (text) => text.includes("[Session ended]"), "the terminal does not say it ended");
    await new Promise((r) => setTimeout(r, 1100));
    await typeInTerminal(app, "ls", Key.ENTER);
    await waitForScreen(
      app,
      (text) => text.split("\n").filter((row) => row.includes("[Session ended]")).length >= 2,
      "typed keys after the end went unanswered",
    );
  });
});
