import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By, Key, until, type WebElement } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { startKeyring, type Keyring } from "../harness/keyring.js";
import { startSshd, type Sshd } from "../harness/sshd.js";
import { addServer, currentPath, goTo } from "../harness/terminalPage.js";

// Settings in the real window: choices apply at once (a terminal opened after the change uses them)
// and survive a restart of the application;
// the AI key goes to the desktop's keyring, never into the page's storage.
describe("Settings in window main", () => {
  let display: Display;
  let keyring: Keyring;
  let dataDir: string;
  let app: App | undefined;
  let sshd: Sshd | undefined;

  beforeAll(async () => {
    display = await startDisplay();
    keyring = await startKeyring();
    process.env.DBUS_SESSION_BUS_ADDRESS = keyring.busAddress;
    dataDir = mkdtempSync(join(tmpdir(), "vintral-e2e-settings-"));
  });

  afterAll(async () => {
    await app?.close();
    await sshd?.dispose();
    await keyring?.stop();
    await display?.stop();
    if (dataDir) rmSync(dataDir, { recursive: true, force: true });
  });

  const driver = () => app!.driver;
  const find = async (locator: By, what: string): Promise<WebElement> => driver().wait(until.elementLocated(locator), 15_000, what);
  const rootVariable = (name: string) =>
    driver().executeScript<string>(`return getComputedStyle(document.documentElement).getPropertyValue(arguments[0]).trim();`, name);
  const stored = (key: string) => driver().executeScript<string | null>(`return localStorage.getItem(arguments[0]);`, key);
  const previewStyle = () =>
    driver().executeScript<{ background: string; fontSize: string; color: string }>(
      `const s = getComputedStyle(document.querySelector('[data-testid="terminal-preview"]'));
       return { background: s.backgroundColor, fontSize: s.fontSize, color: s.color };`,
    );

  async function start(): Promise<void> {
    app = await startApp({ display, dataDir });
    await driver().manage().window().setRect({ width: 1100, height: 760 });
  }

  async function restart(): Promise<void> {
    await app!.close();
    app = undefined;
    await start();
  }

  /** Opens Settings from the sidebar's footer, as the user does. */
  async function openSettings(): Promise<void> {
    await (await find(By.xpath('//button[.//*[contains(@class,"lucide-settings")]]'), "no settings button in the footer")).click();
    await find(By.css('[data-testid="settings-page"]'), "Settings did not open");
  }

  async function openSection(label: string): Promise<void> {
    await (await find(By.xpath(`//nav//button[normalize-space()="${label}"]`), `no section ${label}`)).click();
  }

  it("applies the theme, the terminal font size and scheme at once, and keeps them after a restart", async () => {
    await start();
    await openSettings();
    expect(await driver().findElement(By.css('nav [aria-current="page"]')).getAttribute("textContent")).toBe("Appearance");

    await driver().findElement(By.css('button[aria-label="Dracula"]')).click();
    expect(await rootVariable("--green")).toBe("#BD93F9");
    expect(await rootVariable("--bg")).toBe("#282a36");

    await openSection("Terminal");
    const size = await find(By.xpath('//label[contains(., "Size —")]//input[@type="range"]'), "no font size slider");
    await size.sendKeys(Key.ARROW_RIGHT, Key.ARROW_RIGHT, Key.ARROW_RIGHT);
    await driver().wait(async () => (await previewStyle()).fontSize === "16px", 5_000, "the preview did not take the new size");
    await driver().findElement(By.css('select[aria-label="Colour Scheme"] option[value="Solarized Dark"]')).click();
    await driver().wait(async () => (await previewStyle()).background === "rgb(0, 43, 54)", 5_000, "the preview did not take the scheme");
    expect(await stored("win.terminal.fontSize")).toBe("16");
    expect(await stored("win.terminal.colorScheme")).toBe('"Solarized Dark"');

    // Escape closes Settings, back to where it was opened.
    await driver().actions().sendKeys(Key.ESCAPE).perform();
    await driver().wait(async () => (await currentPath(app!)) === "/", 5_000, "Escape did not close Settings");

    await restart();
    expect(await rootVariable("--green")).toBe("#BD93F9");
    await openSettings();
    await openSection("Terminal");
    expect(await find(By.xpath('//span[normalize-space()="Size — 16pt"]'), "the stored size was not shown")).toBeTruthy();
    expect(await previewStyle()).toEqual({ background: "rgb(0, 43, 54)", fontSize: "16px", color: "rgb(131, 148, 150)" });
    expect(await driver().findElement(By.css('select[aria-label="Colour Scheme"]')).getAttribute("value")).toBe("Solarized Dark");

    // A terminal opened now is drawn in the chosen scheme and size.
    sshd = await startSshd();
    const id = `settings-${Date.now()}`;
    await addServer(app!, { id, name: "settings fixture", host: sshd.host, port: sshd.port, username: sshd.user });
    await goTo(app!, `/terminal/${id}`);
    const terminal = () =>
      driver().executeScript<{ colour: string; fontSize: string } | null>(
        `const rows = document.querySelector(".xterm-rows");
         return rows ? { colour: getComputedStyle(rows).color, fontSize: getComputedStyle(rows).fontSize } : null;`,
      );
    await driver().wait(async () => (await terminal()) !== null, 15_000, "no terminal was drawn");
    expect(await terminal()).toEqual({ colour: "rgb(131, 148, 150)", fontSize: "16px" });
  });

  it("saves the AI key in the keyring, not in the page's storage, and shows it again after a restart", async () => {
    if (!app) await start();
    const key = `sk-ant-api03-e2e-${randomBytes(12).toString("hex")}`;
    await openSettings();
    await openSection("AI");
    const field = await find(By.css('input[aria-label="Claude API Key"]'), "no key field");
    await field.sendKeys(key);
    await driver().wait(
      async () => JSON.stringify(await app!.invoke("keychain_load", { service: "vintral.ai.apikey", key: "anthropic" })) ===
        JSON.stringify({ ok: true, value: key }),
      10_000,
      "the key did not reach the keyring",
    );
    const storage = await driver().executeScript<string>(
      `return JSON.stringify(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)]));`,
    );
    expect(storage).not.toContain(key.slice(-24));
    expect(await driver().findElement(By.xpath('//button[normalize-space()="Test Connection"]')).isEnabled()).toBe(true);

    await restart();
    await openSettings();
    await openSection("AI");
    const again = await find(By.css('input[aria-label="Claude API Key"]'), "no key field after the restart");
    await driver().wait(async () => (await again.getAttribute("value")) === key, 10_000, "the stored key was not loaded");
    expect(await again.getAttribute("type")).toBe("password");
  });
});
