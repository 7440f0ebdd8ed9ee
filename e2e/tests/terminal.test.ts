import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { By } from "selenium-webdriver";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { startKeyring, type Keyring } from "../harness/keyring.js";
import { startSshd, type Sshd } from "../harness/sshd.js";
import {
  Key,
  addServer,
  currentPath,
  goTo,
  screenRows,
  screenText,
  sessions,
  typeInTerminal,
  waitForScreen,
} from "../harness/terminalPage.js";

// SSH sessions in the real window against a real OpenSSH server: connect, login prompts answered in
// the terminal, resize, failures and retry, and a large burst of output.
describe("SSH terminal in the window", () => {
  let display: Display;
  let keyring: Keyring;
  let sshd: Sshd;
  let app: App;
  let serial = 0;

  /** A server for the fixture's sshd; with `storedPassword` its password is in the credential store. */
  async function openServer(options: { username?: string; storedPassword?: boolean }): Promise<string> {
    const id = `e2e-${++serial}-${Date.now()}`;
    await addServer(app, { id, name: `fixture ${serial}`, host: sshd.host, port: sshd.port, username: options.username ?? sshd.user });
    if (options.storedPassword) {
      const saved = await app.invoke("keychain_save", { service: `vintral.server.password.${id}`, key: id, value: sshd.password });
      expect(saved).toEqual({ ok: true, value: null });
    }
    await goTo(app, `/terminal/${id}`);
    await app.driver.wait(async () => (await currentPath(app)).startsWith(`/terminal/session-${id}-`), 10_000, "no session opened");
    return id;
  }

  const shellPrompt = (text: string) => /\$ ?$/m.test(text);

  async function runInShell(command: string, marker: RegExp, timeoutMs?: number): Promise<string> {
    await typeInTerminal(app, command, Key.ENTER);
    return waitForScreen(app, (text) => marker.test(text), `no ${marker} after "${command}"`, timeoutMs);
  }

  beforeAll(async () => {
    display = await startDisplay();
    keyring = await startKeyring();
    // The application reaches the credential store over this bus; the driver passes it on.
    process.env.DBUS_SESSION_BUS_ADDRESS = keyring.busAddress;
    sshd = await startSshd();
    app = await startApp({ display });
    await app.driver.manage().window().setRect({ width: 1100, height: 700 });
    // A signed-out start fills the inventory with sample servers once the account check is done;
    // servers added before that could be replaced, so wait for it to settle.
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

  it("opens a shell with the stored password and shows command output", async () => {
    await openServer({ storedPassword: true });
    await waitForScreen(app, shellPrompt, "no shell prompt");
    await runInShell("echo vintral-$((6*7))", /^vintral-42$/m);
    expect(await screenText(app)).not.toContain(sshd.password);
  });

  it("tells the shell the terminal's size, also after the window is resized", async () => {
    await openServer({ storedPassword: true });
    await waitForScreen(app, shellPrompt, "no shell prompt");

    for (const rect of [{ width: 1100, height: 700 }, { width: 760, height: 460 }]) {
      await app.driver.manage().window().setRect(rect);
      await new Promise((r) => setTimeout(r, 800));
      await typeInTerminal(app, "clear", Key.ENTER);
      // A run of y's wraps at the terminal's real width; stty reports what the shell was told.
      const text = await runInShell("printf 'y%.0s' $(seq 400); echo; stty size", /^\d+ \d+$/m);
      const rows = await screenRows(app);
      const realCols = Math.max(...rows.filter((row) => /^y+$/.test(row)).map((row) => row.length));
      const [shellRows, shellCols] = /^(\d+) (\d+)$/m.exec(text)!.slice(1).map(Number);
      expect(shellCols).toBe(realCols);
      expect(shellRows).toBe(rows.length);
    }
  });

  it("asks for the user name and password in the terminal and never shows the password", async () => {
    await openServer({ username: "" });
    await waitForScreen(app, (text) => /^login as:$/m.test(text), "no user name prompt");
    await typeInTerminal(app, sshd.user, Key.ENTER);
    await waitForScreen(app, (text) => /^Password:$/m.test(text), "no password prompt");
    await typeInTerminal(app, sshd.password, Key.ENTER);
    await waitForScreen(app, shellPrompt, "no shell prompt after the answers");
    const text = await runInShell("echo logged-in-as-$(whoami)", new RegExp(`^logged-in-as-${sshd.user}$`, "m"));
    expect(text).toContain(`login as: ${sshd.user}`);
    expect(text).not.toContain(sshd.password);
  });

  it("asks again after a wrong password and connects with the right one", async () => {
    await openServer({});
    await waitForScreen(app, (text) => /^Password:$/m.test(text), "no password prompt");
    await typeInTerminal(app, "not-the-password", Key.ENTER);
    await waitForScreen(app, (text) => /^Authentication failed. Password:$/m.test(text), "no second prompt", 30_000);
    await typeInTerminal(app, sshd.password, Key.ENTER);
    await waitForScreen(app, shellPrompt, "no shell prompt after the right password");
    const text = await runInShell("echo second-try-ok", /^second-try-ok$/m);
    expect(text).not.toContain("not-the-password");
    expect(text).not.toContain(sshd.password);
  });

  it("shows 5 MB of output complete", async () => {
    await openServer({ storedPassword: true });
    await waitForScreen(app, shellPrompt, "no shell prompt");
    const text = await runInShell("seq 1 750000", /^750000\n.*\$ ?$/m, 120_000);
    expect(text).toMatch(/^749999\n750000$/m);
  });

  it("reports a refused connection with the host's text, and Retry connects once the server is back", async () => {
    await sshd.stop();
    const id = await openServer({ storedPassword: true });
    await app.driver.wait(
      async () => (await sessions(app)).some((s) => s.serverId === id && s.status === "error"),
      30_000,
      "the session did not fail",
    );
    const page = await app.driver.findElement(By.css("body")).getText();
    expect(page).toContain("Connection failed");
    expect(page).toMatch(/TCP connect failed: .+/);

    await sshd.restart();
    await app.driver.findElement(By.xpath("//button[normalize-space()='Retry Connection']")).click();
    await waitForScreen(app, shellPrompt, "no shell prompt after Retry");
    await runInShell("echo back-again", /^back-again$/m);
    const mine = (await sessions(app)).filter((s) => s.serverId === id);
    expect(mine.map((s) => s.status)).toEqual(["connected"]);
  });
});
