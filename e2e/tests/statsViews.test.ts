import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { By } from "selenium-webdriver";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { startKeyring, type Keyring } from "../harness/keyring.js";
import { startSshd, type Sshd } from "../harness/sshd.js";
import { addServer, currentPath, goTo, sessions } from "../harness/terminalPage.js";

/** PRETTY_NAME of this machine's os-release: the fixture's sshd runs here. */
function prettyName(): string {
  const line = readFileSync("/etc/os-release", "utf8").split("\n").find((l) => l.startsWith("PRETTY_NAME="))!;
  return line.slice("PRETTY_NAME=".length).replace(/^"|"$/g, "");
}

// The statistics panel beside the terminal and the dashboard, fed by a real OpenSSH server.
describe("server statistics in the window", () => {
  let display: Display;
  let keyring: Keyring;
  let sshd: Sshd;
  let app: App;
  const serverId = `stats-e2e-${Date.now()}`;

  async function text(css: string): Promise<string> {
    return (await app.driver.findElement(By.css(css)).getAttribute("textContent")) ?? "";
  }

  beforeAll(async () => {
    display = await startDisplay();
    keyring = await startKeyring();
    process.env.DBUS_SESSION_BUS_ADDRESS = keyring.busAddress;
    sshd = await startSshd();
    app = await startApp({ display });
    await app.driver.manage().window().setRect({ width: 1200, height: 760 });
    await app.driver
      .wait(() => app.driver.executeScript("return window.__VINTRAL_AUTOMATION__.store.getState().servers.length > 0"), 15_000)
      .catch(() => {});
    await addServer(app, { id: serverId, name: "stats fixture", host: sshd.host, port: sshd.port, username: sshd.user });
    const saved = await app.invoke("keychain_save", { service: `vintral.server.password.${serverId}`, key: serverId, value: sshd.password });
    expect(saved).toEqual({ ok: true, value: null });
  });

  afterAll(async () => {
    await app?.close();
    await sshd?.dispose();
    await keyring?.stop();
    await display?.stop();
  });

  it("the inspector shows the server's figures and OS, and the sparkline after the second poll", async () => {
    await goTo(app, `/terminal/${serverId}`);
    await app.driver.wait(async () => (await currentPath(app)).startsWith(`/terminal/session-${serverId}-`), 10_000);
    await app.driver.wait(
      async () => (await sessions(app)).some((s) => s.serverId === serverId && s.status === "connected"),
      20_000,
      "the session did not connect",
    );
    await app.driver.findElement(By.css('button[aria-label="Show statistics"]')).click();
    await app.driver.wait(async () => (await app.driver.findElements(By.css('[data-testid="stats-os"]'))).length > 0, 20_000, "no figures");

    expect(await text('[data-testid="stats-os"]')).toBe(prettyName());
    expect(await text('[data-testid="stats-uptime"]')).toMatch(/^up /);
    const memory = await text('section[aria-label="MEMORY"]');
    const disk = await text('section[aria-label="DISK"]');
    for (const card of [memory, disk]) expect(card).toMatch(/[1-9][\d.]* [KMGT]?B\s*\/ [1-9][\d.]* [KMGT]?B/);
    expect(await text('[data-testid="cpu-load"]')).toMatch(/^Load: \d+\.\d\d · \d+\.\d\d · \d+\.\d\d$/);

    // The sparkline is drawn from the second answer on (3 s later), as a filled curve.
    await app.driver.wait(
      async () => (await app.driver.findElements(By.css('[data-testid="cpu-sparkline"] svg path.recharts-area-curve'))).length > 0,
      15_000,
      "no sparkline",
    );
  });

  it("the dashboard of the connected server polls and its CPU chart grows", async () => {
    await goTo(app, `/dashboard/${serverId}`);
    await app.driver.wait(
      async () => (await app.driver.findElements(By.css('[data-testid="cpu-history"]'))).length > 0,
      20_000,
      "no CPU chart",
    );
    const points = async () => Number(await app.driver.findElement(By.css('[data-testid="cpu-history"]')).getAttribute("data-points"));
    const first = await points();
    await app.driver.wait(async () => (await points()) >= first + 2, 15_000, "the CPU chart did not grow");
    expect(await app.driver.findElements(By.css('[data-testid="cpu-history"] svg path.recharts-area-curve'))).not.toHaveLength(0);
    expect(await text('[data-testid="dashboard-header"]')).toContain(prettyName());
    expect(await text('[data-testid="uptime-pill"]')).toMatch(/^up (?!up )/);
    // It used the terminal's session and opened none of its own.
    expect((await sessions(app)).filter((s) => s.serverId === serverId)).toHaveLength(1);
  });
});
