import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { By } from "selenium-webdriver";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { repoRoot } from "../harness/paths.js";
import { startSshd, type Sshd } from "../harness/sshd.js";
import {
  Key,
  addServer,
  currentPath,
  goTo,
  typeInTerminal,
  typeText,
  waitForScreen,
} from "../harness/terminalPage.js";

const run = promisify(execFile);
const sessionKeyring = resolve(repoRoot, "scripts/session-keyring");

/** The run command's private keyring for `dataDir`; its bus address. */
async function startSessionKeyring(state: string, dataDir: string): Promise<string> {
  const { stdout } = await run(sessionKeyring, ["start", state, dataDir, "private"]);
  const address = stdout.trim();
  expect(address).toMatch(/^unix:/);
  return address;
}

const shellPrompt = (text: string) => /\$ ?$/m.test(text);

// What a new user meets first: saved passwords that survive a restart, the terminal's focus and
// clipboard, and form controls that can be read.
describe("first use", () => {
  let display: Display;
  let sshd: Sshd;
  let dataDir: string;
  let keyringState: string;
  let app: App | undefined;
  let serial = 0;

  async function start(): Promise<App> {
    process.env.DBUS_SESSION_BUS_ADDRESS = await startSessionKeyring(keyringState, dataDir);
    const started = await startApp({ display, dataDir });
    await started.driver.manage().window().setRect({ width: 1100, height: 700 });
    // Signed out, the inventory fills with sample servers once; servers added before could be replaced.
    await started.driver
      .wait(() => started.driver.executeScript("return window.__VINTRAL_AUTOMATION__.store.getState().servers.length > 0"), 15_000)
      .catch(() => {});
    return started;
  }

  async function stop(): Promise<void> {
    await app?.close();
    app = undefined;
    await run(sessionKeyring, ["stop", keyringState]);
  }

  async function openTerminal(id: string): Promise<string> {
    await goTo(app!, `/terminal/${id}`);
    await app!.driver.wait(async () => (await currentPath(app!)).startsWith(`/terminal/session-${id}-`), 10_000, "no session");
    return (await currentPath(app!)).slice("/terminal/".length);
  }

  async function addFixtureServer(id = `first-${++serial}-${Date.now()}`): Promise<string> {
    await addServer(app!, { id, name: `fixture ${serial}`, host: sshd.host, port: sshd.port, username: sshd.user });
    return id;
  }

  beforeAll(async () => {
    display = await startDisplay();
    sshd = await startSshd();
    dataDir = mkdtempSync(join(tmpdir(), "vintral-first-use-"));
    keyringState = mkdtempSync(join(tmpdir(), "vintral-session-keyring-"));
    app = await start();
  });

  afterAll(async () => {
    await stop().catch(() => {});
    await sshd?.dispose();
    await display?.stop();
    rmSync(dataDir, { recursive: true, force: true });
    rmSync(keyringState, { recursive: true, force: true });
  });

  it("a password saved in the credential store logs in without a prompt after a restart", async () => {
    const id = await addFixtureServer("first-restart");
    const saved = await app!.invoke("keychain_save", { service: `vintral.server.password.${id}`, key: id, value: sshd.password });
    expect(saved).toEqual({ ok: true, value: null });

    await stop();
    app = await start();
    await addFixtureServer(id);
    await openTerminal(id);
    const text = await waitForScreen(app!, shellPrompt, "no shell prompt with the saved password");
    expect(text).not.toMatch(/Password:/);
  });

  it("types a mixed-case password exactly in two terminals, and typing reaches the shell after a tab switch", async () => {
    const first = await openTerminal(await addFixtureServer());
    await waitForScreen(app!, (text) => /^Password:$/m.test(text), "no password prompt in the first terminal");
    await typeText(app!, `${sshd.password}\n`);
    await waitForScreen(app!, shellPrompt, "no shell prompt in the first terminal");

    const second = await openTerminal(await addFixtureServer());
    await waitForScreen(app!, (text) => /^Password:$/m.test(text), "no password prompt in the second terminal");
    await typeText(app!, `${sshd.password}\n`);
    await waitForScreen(app!, shellPrompt, "no shell prompt in the second terminal");

    // Back to the first tab by clicking it; the keys go to its shell without clicking the terminal.
    await app!.driver.findElement(By.css(`[role="tab"][data-session-id="${first}"]`)).click();
    await app!.driver.wait(async () => (await currentPath(app!)) === `/terminal/${first}`, 5_000);
    await app!.driver.wait(
      () => app!.driver.executeScript(`return document.activeElement?.classList.contains("xterm-helper-textarea") === true;`),
      3_000,
      "the terminal did not take the focus",
    );
    await typeText(app!, "echo Back-In-First\n");
    await waitForScreen(app!, (text) => /^Back-In-First$/m.test(text), "typed text did not reach the first shell");
    expect(second).not.toBe(first);
  });

  it("keeps the terminal's input field hidden and pastes the clipboard on a right click", async () => {
    await openTerminal(await addFixtureServer());
    await waitForScreen(app!, (text) => /^Password:$/m.test(text), "no password prompt");
    await typeText(app!, `${sshd.password}\n`);
    await waitForScreen(app!, shellPrompt, "no shell prompt");

    const opacity = await app!.driver.executeScript(
      `return getComputedStyle(document.querySelector(".xterm-helper-textarea")).opacity;`,
    );
    expect(opacity).toBe("0");

    // The clipboard filled by a copy in the page, as a user's copy elsewhere would.
    const copied = await app!.inPage<unknown>(
      `navigator.clipboard.writeText("echo pasted-$((40+2))").then(() => done(true), (e) => done(String(e)));`,
    );
    expect(copied).toBe(true);
    const terminal = await app!.driver.findElement(By.css(".ssh-terminal .xterm-screen"));
    await app!.driver.actions({ async: true }).contextClick(terminal).perform();
    await waitForScreen(app!, (text) => /echo pasted-\$\(\(40\+2\)\)/.test(text), "the right click pasted nothing");
    await typeInTerminal(app!, Key.ENTER);
    await waitForScreen(app!, (text) => /^pasted-42$/m.test(text), "the pasted command did not run");
  });

  it("draws the editor's group list readable in the dark theme", async () => {
    await app!.inPage(
      `const state = window.__VINTRAL_AUTOMATION__.store.getState();
       state.setGroups([...state.groups, { id: "grp-first", name: "First Group", colour: "#00FF41", orderIndex: 99 }]);
       done(null);`,
    );
    await goTo(app!, "/");
    await app!.driver.findElement(By.css('button[aria-label="Add Server"]')).click();
    const select = await app!.driver.wait(async () => (await app!.driver.findElements(By.css('select.form-input')))[0], 5_000);
    expect(select).toBeTruthy();
    const colours = (await app!.driver.executeScript(
      `const select = document.querySelector("select.form-input");
       const style = getComputedStyle(select);
       return { text: style.color, background: style.backgroundColor, scheme: getComputedStyle(document.documentElement).colorScheme };`,
    )) as { text: string; background: string; scheme: string };
    expect(colours.text).not.toBe(colours.background);
    expect(colours.background).not.toMatch(/^rgba?\(255, 255, 255/);
    expect(colours.scheme).toBe("dark");
  });
});
