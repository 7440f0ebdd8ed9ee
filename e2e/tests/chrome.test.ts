import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { By } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { netState, waitForMaximized } from "../harness/windowState.js";
import { startKeyring, type Keyring } from "../harness/keyring.js";
import { startSshd, type Sshd } from "../harness/sshd.js";
import { Key, addServer, currentPath, goTo, sessions, typeInTerminal, waitForScreen } from "../harness/terminalPage.js";

const exec = promisify(execFile);

// The page's own window chrome driving the real window under openbox.
describe("window chrome", () => {
  let display: Display;

  beforeAll(async () => {
    display = await startDisplay({ windowManager: true });
  });
  afterAll(async () => {
    await display?.stop();
  });

  const onDisplay = () => ({ env: { ...process.env, DISPLAY: display.name } });

  async function placement(app: App): Promise<{ x: number; y: number }> {
    const { stdout } = await exec("xwininfo", ["-id", await app.windowId()], onDisplay());
    const field = (name: string) => Number(new RegExp(`Absolute upper-left ${name}:\\s+(-?\\d+)`).exec(stdout)?.[1]);
    return { x: field("X"), y: field("Y") };
  }


  const button = (app: App, label: string) => app.driver.findElement(By.css(`button[aria-label="${label}"]`));
  const pressFromPage = (app: App, label: string) =>
    app.driver.executeScript(
      `const target = document.querySelector(\`button[aria-label="\${arguments[0]}"]\`);
       if (!target) return false;
       setTimeout(() => target.click(), 50);
       return true;`,
      label,
    ).then((found) => expect(found, `no ${label} button`).toBe(true));
  // Read in one step in the page: the glyph's element is replaced when it changes.
  const maximizeGlyph = (app: App) =>
    app.driver.executeScript<string>(
      `const glyph = document.querySelector('button[aria-label="Maximize"] svg');
       return glyph && glyph.getAttribute("class").includes("lucide-copy") ? "restore" : "maximize";`,
    );

  /** A point on the title bar's bare surface, in screen coordinates; real X input, as a user's. */
  async function bareTitleBarPoint(app: App): Promise<{ x: number; y: number }> {
    const inWindow = await app.inPage<{ x: number; y: number }>(`
      const bar = document.querySelector("header[data-drag-region='true']");
      const rect = bar.getBoundingClientRect();
      const x = Math.round(rect.left + rect.width * 0.3), y = Math.round(rect.top + rect.height / 2);
      done(document.elementFromPoint(x, y) === bar ? { x, y } : null);`);
    expect(inWindow, "the chosen point is not on the bare title bar").not.toBeNull();
    const origin = await placement(app);
    return { x: origin.x + inWindow.x, y: origin.y + inWindow.y };
  }

  it("maximises and restores through its button, and the glyph follows", async () => {
    const app = await startApp({ display });
    try {
      expect(await maximizeGlyph(app)).toBe("maximize");
      await (await button(app, "Maximize")).click();
      await waitForMaximized(app, true, 10_000);
      await app.driver.wait(async () => (await maximizeGlyph(app)) === "restore", 5_000);

      await (await button(app, "Maximize")).click();
      await waitForMaximized(app, false, 10_000);
      await app.driver.wait(async () => (await maximizeGlyph(app)) === "maximize", 5_000);
    } finally {
      await app.close();
    }
  });

  it("moves with a drag on the title bar and maximises on a double-click there, leaving the glyph", async () => {
    const app = await startApp({ display });
    try {
      const before = await placement(app);
      const start = await bareTitleBarPoint(app);
      const env = onDisplay();
      await exec("xdotool", ["mousemove", `${start.x}`, `${start.y}`, "mousedown", "1"], env);
      for (let step = 1; step <= 6; step++) {
        await exec("xdotool", ["mousemove", `${start.x + step * 20}`, `${start.y + step * 10}`], env);
      }
      await exec("xdotool", ["mouseup", "1"], env);
      await app.driver.wait(
        async () => {
          const now = await placement(app);
          return now.x - before.x >= 100 && now.y - before.y >= 50;
        },
        10_000,
        "the window did not follow the drag",
      );

      const point = await bareTitleBarPoint(app);
      await exec("xdotool", ["mousemove", `${point.x}`, `${point.y}`, "click", "--repeat", "2", "--delay", "80", "1"], env);
      await waitForMaximized(app, true, 10_000);
      expect(await maximizeGlyph(app)).toBe("maximize");
    } finally {
      await app.close();
    }
  });

  it("minimises through its button, and closing through its button ends the application", async () => {
    const app = await startApp({ display });
    try {
      // A hidden page stops drawing, and the driver's own click waits for a drawn frame after the
      // input; so these two press the buttons from the page, and answer before the press acts.
      await pressFromPage(app, "Minimize");
      await app.driver.wait(async () => (await netState(app, display)).includes("_NET_WM_STATE_HIDDEN"), 10_000);

      await pressFromPage(app, "Close");
      await app.driver.wait(
        async () => app.windowId().then(() => false, () => true),
        10_000,
        "the window is still there after Close",
      );
    } finally {
      await app.close();
    }
  });
});

// Two SSH tabs against a real sshd: each tab's terminal keeps its own output across switches.
describe("SSH session tabs", () => {
  let display: Display;
  let keyring: Keyring;
  let sshd: Sshd;
  let app: App;
  let knownHostsDir: string;

  beforeAll(async () => {
    display = await startDisplay();
    keyring = await startKeyring();
    sshd = await startSshd();
    // The application inherits these through the driver: the private keyring and its own known hosts.
    process.env.DBUS_SESSION_BUS_ADDRESS = keyring.busAddress;
    knownHostsDir = mkdtempSync(join(tmpdir(), "vintral-known-hosts-"));
    process.env.VINTRAL_KNOWN_HOSTS = join(knownHostsDir, "known_hosts");
    app = await startApp({ display });
    // A signed-out start fills the inventory with sample servers once; let that happen first.
    await app.driver
      .wait(() => app.driver.executeScript("return window.__VINTRAL_AUTOMATION__.store.getState().servers.length > 0"), 15_000)
      .catch(() => {});
    await addServer(app, { id: "e2e-tabs", name: "fixture-sshd", host: sshd.host, port: sshd.port, username: sshd.user });
    const saved = await app.invoke("keychain_save", { service: "vintral.server.password.e2e-tabs", key: "e2e-tabs", value: sshd.password });
    expect(saved).toEqual({ ok: true, value: null });
  });
  afterAll(async () => {
    await app?.close();
    await sshd?.dispose();
    await keyring?.stop();
    await display?.stop();
    if (knownHostsDir) rmSync(knownHostsDir, { recursive: true, force: true });
  });

  async function waitConnected(count: number): Promise<string[]> {
    let seen: Awaited<ReturnType<typeof sessions>> = [];
    await app.driver.wait(
      async () => {
        seen = await sessions(app);
        if (seen.some((s) => s.status === "error")) throw new Error(`connect failed: ${JSON.stringify(seen)}`);
        return seen.length === count && seen.every((s) => s.status === "connected");
      },
      20_000,
      `expected ${count} connected sessions`,
    );
    return seen.map((s) => s.id);
  }

  /** Whether the screen holds the line an echo of `word` printed, not only the typed command. */
  const printed = (text: string, word: string) => text.split("\n").some((line) => line.trim() === word);
  const shellPrompt = (text: string) => /\$ ?$/m.test(text);
  const tab = (id: string) => app.driver.findElement(By.css(`[role="tab"][data-session-id="${id}"]`));

  it("keeps each terminal's output when switching between two tabs of one server", async () => {
    await goTo(app, "/terminal/e2e-tabs");
    const [first] = await waitConnected(1);
    await waitForScreen(app, shellPrompt, "no shell prompt in the first terminal");
    await typeInTerminal(app, "echo first-tab", Key.ENTER);
    await waitForScreen(app, (text) => printed(text, "first-tab"), "the first terminal did not show its output");

    await app.driver.actions().contextClick(await tab(first!)).perform();
    await app.driver.findElement(By.xpath(`//button[@role="menuitem" and normalize-space()="Duplicate"]`)).click();
    const second = (await waitConnected(2)).find((id) => id !== first)!;
    await app.driver.wait(async () => (await currentPath(app)) === `/terminal/${second}`, 10_000, "Duplicate did not show the new tab");
    await waitForScreen(app, (text) => shellPrompt(text) && !text.includes("first-tab"), "no fresh prompt in the second terminal");
    await typeInTerminal(app, "echo second-tab", Key.ENTER);
    await waitForScreen(app, (text) => printed(text, "second-tab"), "the second terminal did not show its output");

    await (await tab(first!)).click();
    await waitForScreen(app, (text) => printed(text, "first-tab") && !text.includes("second-tab"), "the first tab lost its output");
    await (await tab(second)).click();
    await waitForScreen(app, (text) => printed(text, "second-tab") && !text.includes("first-tab"), "the second tab lost its output");
  });
});
