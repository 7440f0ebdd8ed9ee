import { randomBytes, randomUUID } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createClient } from "@supabase/supabase-js";
import { By, until, type WebElement } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { frontEndCloudSettings } from "../harness/cloud.js";
import { startKeyring, type Keyring } from "../harness/keyring.js";
import { startLocalCloud, type LocalCloud } from "../harness/localCloud.js";

// A new user's first run: the overlay, an account made in it, a server added, and everything still
// there after the application and its local cloud restart. Then the account is deleted from the
// Cloud page, with its rows and the server's stored password.
describe("first use against the local cloud", () => {
  const settings = frontEndCloudSettings();
  const email = `first-${randomUUID()}@example.com`;
  const password = randomBytes(16).toString("hex");
  const serverName = `first-server-${randomUUID().slice(0, 8)}`;
  let display: Display;
  let keyring: Keyring;
  let cloud: LocalCloud;
  let cloudDir: string;
  let dataDir: string;
  let app: App | undefined;
  let serverId = "";
  let downloads = "";

  const button = (text: string) => By.xpath(`//button[not(@role) and normalize-space()="${text}"]`);
  const overlay = By.css('[data-testid="onboarding-overlay"]');
  // Read in one step in the page: the overlay's element may go between two driver calls.
  const overlayShown = () =>
    app!.driver.executeScript<boolean>(`return document.querySelector('[data-testid="onboarding-overlay"]') !== null;`);
  const waitFor = async (locator: By, what: string): Promise<WebElement> =>
    app!.driver.wait(until.elementLocated(locator), 30_000, what);
  const serverNames = () =>
    app!.driver.executeScript<string[]>(
      `return [...document.querySelectorAll("[data-server-id]")].map((el) => el.textContent);`,
    );

  /** The account's server rows as the service gives them to a fresh client. */
  async function cloudServers(): Promise<{ id: string; name: string }[] | null> {
    const client = createClient(settings.url, settings.publishableKey, {
      auth: { persistSession: false, autoRefreshToken: false },
      realtime: { transport: WebSocket as never },
    });
    const { error } = await client.auth.signInWithPassword({ email, password });
    if (error) return null;
    const { data } = await client.from("servers").select("id, name");
    return data ?? [];
  }

  beforeAll(async () => {
    display = await startDisplay();
    keyring = await startKeyring();
    process.env.DBUS_SESSION_BUS_ADDRESS = keyring.busAddress;
    cloudDir = mkdtempSync(join(tmpdir(), "vintral-e2e-local-cloud-"));
    dataDir = mkdtempSync(join(tmpdir(), "vintral-e2e-first-use-"));
    // The user's download folder, as the desktop's folder settings name it.
    const config = join(dataDir, "config");
    downloads = join(dataDir, "downloads");
    mkdirSync(config);
    writeFileSync(join(config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
    process.env.XDG_CONFIG_HOME = config;
    cloud = await startLocalCloud(cloudDir);
  });

  afterAll(async () => {
    await app?.close();
    await cloud?.stop();
    await keyring?.stop();
    await display?.stop();
    for (const dir of [cloudDir, dataDir]) if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it("creates an account in the overlay, adds a server and finds it after a restart", async () => {
    app = await startApp({ display, dataDir, onboarding: true });
    await app.driver.manage().window().setRect({ width: 1100, height: 760 });
    await waitFor(overlay, "the onboarding overlay did not show");
    await (await waitFor(button("Get Started"), "no Get Started")).click();
    await (await waitFor(By.css('input[placeholder="Email"]'), "no account step")).sendKeys(email);
    await app.driver.findElement(By.css('input[placeholder="Password"]')).sendKeys(password);
    await app.driver.findElement(button("Create Account")).click();
    await app.driver.wait(async () => !(await overlayShown()), 30_000, "the overlay stayed after creating the account");

    // The fleet: the sidebar with the account's (empty) inventory; add a server with a password.
    await app.driver.findElement(By.css('button[aria-label="Add Server"]')).click();
    await (await waitFor(By.css('input[placeholder="e.g. web-prod-01"]'), "no server editor")).sendKeys(serverName);
    await app.driver.findElement(By.css('input[placeholder="10.0.1.10"]')).sendKeys("127.0.0.1");
    await app.driver.findElement(By.css('input[placeholder="root"]')).sendKeys("tester");
    await app.driver.findElement(By.css('input[placeholder="••••••••"]')).sendKeys("server-secret");
    await app.driver.findElement(By.xpath('//*[@role="dialog"]//button[@type="submit" or normalize-space()="Add Server"]')).click();
    await app.driver.wait(async () => (await serverNames()).some((n) => n.includes(serverName)), 15_000, "the server did not show");

    const deadline = Date.now() + 15_000;
    let rows = await cloudServers();
    while (!rows?.some((r) => r.name === serverName) && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 200));
      rows = await cloudServers();
    }
    expect(rows?.map((r) => r.name)).toEqual([serverName]);
    serverId = rows![0]!.id;
    expect(await app.invoke("keychain_load", { service: `vintral.server.password.${serverId}`, key: serverId })).toEqual({
      ok: true,
      value: "server-secret",
    });

    // Restart the application and its local cloud on the same data.
    await app.close();
    app = undefined;
    await cloud.stop();
    cloud = await startLocalCloud(cloudDir);
    app = await startApp({ display, dataDir, onboarding: true });
    await app.driver.wait(async () => !(await overlayShown()), 30_000, "the overlay stayed for a signed-in user");
    await app.driver.wait(async () => (await serverNames()).some((n) => n.includes(serverName)), 30_000, "the server was gone after the restart");
  });

  it("exports the account's rows into the download folder, never over an earlier export", async () => {
    expect(serverId).not.toBe("");
    await app!.driver.findElement(By.xpath('//button[normalize-space()="Vintral Cloud"]')).click();
    const exportButton = await waitFor(button("Export all data as JSON"), "no Cloud page");
    await exportButton.click();
    const first = join(downloads, "vintral-export.json");
    await app!.driver.wait(async () => existsSync(first), 15_000, "no export file");
    await exportButton.click();
    const second = join(downloads, "vintral-export (1).json");
    await app!.driver.wait(async () => existsSync(second), 15_000, "the second export did not get its own file");
    for (const file of [first, second]) {
      await app!.driver.wait(async () => readFileSync(file, "utf8").trim().endsWith("]"), 15_000, "export file incomplete");
      const rows = JSON.parse(readFileSync(file, "utf8")) as { id: string; name: string }[];
      expect(rows.map((r) => [r.id, r.name])).toEqual([[serverId, serverName]]);
    }
  });

  it("deletes the account from the Cloud page with its rows and the stored password", async () => {
    expect(serverId).not.toBe("");
    await (await waitFor(By.xpath('//div[contains(@class,"card")]//button[normalize-space()="Delete Account"]'), "no Cloud page")).click();
    const dialog = await waitFor(By.css('[role="dialog"]'), "no delete dialog");
    await dialog.findElement(By.css('input[placeholder="DELETE"]')).sendKeys("DELETE");
    await dialog.findElement(By.xpath('.//button[normalize-space()="Delete Account"]')).click();

    // The page reloads signed out: the overlay at its introduction.
    await app!.driver.wait(async () => (await app!.driver.findElements(button("Get Started"))).length > 0, 30_000, "no overlay after deleting");
    expect(await cloudServers()).toBeNull();
    const load = await app!.invoke("keychain_load", { service: `vintral.server.password.${serverId}`, key: serverId });
    expect(load.ok).toBe(false);
  });
});
