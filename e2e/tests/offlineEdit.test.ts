import { randomUUID } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By, until } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { createAccountAt, frontEndCloudSettings, type CloudAccount } from "../harness/cloud.js";
import { startLocalCloud, type LocalCloud } from "../harness/localCloud.js";

const PENDING_WRITES_KEY = "vintral.cloud.pending-writes";

// An edit made while the cloud is unreachable is kept on this machine until the cloud takes it:
// it survives a restart of the application and lands, and shows, once the cloud is back.
describe("an edit made offline", () => {
  const settings = frontEndCloudSettings();
  const serverId = randomUUID();
  const renamed = `renamed-offline-${serverId.slice(0, 8)}`;
  let display: Display;
  let cloud: LocalCloud | undefined;
  let cloudDir: string;
  let dataDir: string;
  let app: App | undefined;
  let account: CloudAccount;

  const storeState = <T>(expression: string) =>
    app!.driver.executeScript<T>(`const state = window.__VINTRAL_AUTOMATION__?.store.getState(); return state ? (${expression}) : null;`);
  const serverText = () =>
    app!.driver.executeScript<string | null>(
      "return document.querySelector(`[data-server-id='${arguments[0]}']`)?.textContent ?? null;",
      serverId,
    );
  const pendingWrites = () => app!.driver.executeScript<string | null>("return localStorage.getItem(arguments[0]);", PENDING_WRITES_KEY);

  async function cloudName(): Promise<string | undefined> {
    const { data, error } = await account.client.from("servers").select("name").eq("id", serverId);
    if (error) throw new Error(`reading the row failed: ${error.message}`);
    return (data as { name: string }[])[0]?.name;
  }

  beforeAll(async () => {
    display = await startDisplay();
    cloudDir = mkdtempSync(join(tmpdir(), "vintral-e2e-offline-cloud-"));
    dataDir = mkdtempSync(join(tmpdir(), "vintral-e2e-offline-data-"));
    cloud = await startLocalCloud(cloudDir);
    account = await createAccountAt(settings);
    const inserted = await account.client
      .from("servers")
      .insert({ id: serverId, user_id: account.userId, name: "before-offline", host: "10.9.0.1", order_index: 0 });
    expect(inserted.error).toBeNull();
  });

  afterAll(async () => {
    await app?.close();
    await cloud?.stop();
    await display?.stop();
    for (const dir of [cloudDir, dataDir]) if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it("is kept across a restart and lands when the cloud is back", async () => {
    app = await startApp({ display, dataDir });
    await app.driver.manage().window().setRect({ width: 1100, height: 700 });
    await app.driver.executeScript("localStorage.setItem(arguments[0], arguments[1]);", account.storedSession.key, account.storedSession.value);
    await app.driver.navigate().refresh();
    await app.driver.wait(
      async () => (await serverText())?.includes("before-offline") === true,
      60_000,
      "the page did not sign in and pull the account's server",
    );

    // The cloud goes away; the server is edited in the editor.
    await cloud!.stop();
    cloud = undefined;
    // The server menu, opened as a right-click on the row does.
    await app.driver.executeScript(
      `const row = document.querySelector("[data-server-id='" + arguments[0] + "']");
       const box = row.getBoundingClientRect();
       row.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, button: 2, clientX: box.left + 20, clientY: box.top + 8 }));`,
      serverId,
    );
    await (await app.driver.wait(until.elementLocated(By.xpath('//button[@role="menuitem" and normalize-space()="Edit Server"]')), 5_000)).click();
    const name = await app.driver.wait(until.elementLocated(By.css('input[placeholder="e.g. web-prod-01"]')), 5_000);
    await name.clear();
    await name.sendKeys(renamed);
    await app.driver.findElement(By.xpath('//button[normalize-space()="Update Server"]')).click();
    await app.driver.wait(async () => (await serverText())?.includes(renamed) === true, 10_000, "the edit did not show");
    await app.driver.wait(
      async () => (await storeState<string>("state.syncStatus")) === "error",
      30_000,
      "the failed write was not reported",
    );
    expect(await pendingWrites()).toContain(renamed);

    // Restart the application while the cloud is still away.
    await app.close();
    app = await startApp({ display, dataDir });
    await app.driver.wait(async () => (await storeState<boolean>("state.isAuthenticated")) === true, 30_000, "not signed in after the restart");
    expect(await pendingWrites()).toContain(renamed);

    // The cloud returns with its data: the edit lands and shows, and nothing is left pending.
    cloud = await startLocalCloud(cloudDir);
    expect(await cloudName()).toBe("before-offline");
    const deadline = Date.now() + 75_000;
    while ((await cloudName()) !== renamed) {
      if (Date.now() > deadline) throw new Error("the edit made offline never reached the cloud");
      await new Promise((settle) => setTimeout(settle, 250));
    }
    await app.driver.wait(async () => (await serverText())?.includes(renamed) === true, 15_000, "the landed edit does not show");
    await app.driver.wait(async () => (await pendingWrites()) === null, 15_000, "the landed write is still kept as pending");
    expect(await storeState<string>("state.syncStatus")).toBe("synced");
  });
});
