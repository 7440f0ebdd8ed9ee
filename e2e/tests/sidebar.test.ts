import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { By } from "selenium-webdriver";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { frontEndCloudSettings, startCloudAt, type Cloud, type CloudAccount } from "../harness/cloud.js";
import { centreOf, pointerPath, type Point } from "../harness/pointer.js";

interface TreeInPage {
  /** Group id -> id of the group whose section it is drawn in (null at the top level). */
  groups: Record<string, string | null>;
  /** Server id -> id of the group whose section it is drawn in (null outside every group). */
  servers: Record<string, string | null>;
}

// Drag and drop in the sidebar of the real window with real pointer input, signed in to the
// loopback cloud stand-in at the address the front end is built with: each drop changes the tree
// and the row in the cloud database.
describe("sidebar drag and drop in the window", () => {
  let cloud: Cloud;
  let display: Display;
  let app: App;
  let account: CloudAccount;
  const ids = { prod: randomUUID(), web: randomUUID(), alpha: randomUUID(), beta: randomUUID() };

  const tree = () =>
    app.driver.executeScript<TreeInPage>(`
      const owner = (el) => el.closest("[data-drop-group-id]")?.getAttribute("data-drop-group-id") ?? null;
      const groups = {}, servers = {};
      for (const el of document.querySelectorAll("[data-drop-group-id]")) groups[el.getAttribute("data-drop-group-id")] = el.parentElement ? owner(el.parentElement) : null;
      for (const el of document.querySelectorAll("[data-server-id]")) servers[el.getAttribute("data-server-id")] = owner(el);
      return { groups, servers };`);

  async function waitForTree(check: (t: TreeInPage) => boolean, what: string): Promise<TreeInPage> {
    let seen: TreeInPage = { groups: {}, servers: {} };
    await app.driver
      .wait(async () => check((seen = await tree())), 15_000)
      .catch(() => {
        throw new Error(`${what}; the page's tree: ${JSON.stringify(seen)}`);
      });
    return seen;
  }

  /** Polls the cloud database until `sql` gives rows that pass `check`. */
  async function waitForRows(sql: string, check: (rows: Record<string, string | null>[]) => boolean, what: string) {
    const deadline = Date.now() + 15_000;
    let rows = await cloud.rows(sql);
    while (!check(rows)) {
      if (Date.now() > deadline) throw new Error(`${what}; the rows: ${JSON.stringify(rows)}`);
      await new Promise((r) => setTimeout(r, 100));
      rows = await cloud.rows(sql);
    }
    return rows;
  }

  // The stand-in's database is this file's own, so every row is the account's.
  const serverRows = "select id, group_id from public.servers order by name";
  const groupRows = "select id, parent_id from public.server_groups order by name";
  const groupHeader = (id: string) => app.driver.findElement(By.css(`[data-drop-group-id="${id}"] > button`));
  const serverRow = (id: string) => app.driver.findElement(By.css(`[data-server-id="${id}"]`));
  const below = (p: Point, dy: number): Point => ({ x: p.x, y: p.y + dy });

  beforeAll(async () => {
    cloud = await startCloudAt(frontEndCloudSettings());
    display = await startDisplay();
    app = await startApp({ display });
    await app.driver.manage().window().setRect({ width: 1100, height: 700 });

    // The account's inventory: a top-level group with a nested one, a server in the top group and
    // one in no group, written as the page writes them.
    account = await cloud.createAccount();
    const groups = await account.client.from("server_groups").insert([
      { id: ids.prod, name: "Prod", colour: "#FF3B5C", order_index: 0 },
      { id: ids.web, name: "Web", colour: "#00C8FF", order_index: 1, parent_id: ids.prod },
    ]);
    expect(groups.error).toBeNull();
    const servers = await account.client.from("servers").insert([
      { id: ids.alpha, name: "alpha", host: "10.9.0.1", order_index: 0 },
      { id: ids.beta, name: "beta", host: "10.9.0.2", order_index: 1, group_id: ids.prod },
    ]);
    expect(servers.error).toBeNull();

    // Signed in as the page's cloud client keeps it; the start after it restores the session and syncs.
    await app.driver.executeScript("localStorage.setItem(arguments[0], arguments[1]);", account.storedSession.key, account.storedSession.value);
    await app.driver.navigate().refresh();
    await app.driver.wait(
      () =>
        app.driver.executeScript(`const state = window.__VINTRAL_AUTOMATION__?.store.getState();
          return !!state && state.isAuthenticated && state.syncStatus === "synced" && state.servers.some((s) => s.id === arguments[0]);`, ids.alpha),
      60_000,
      "the page did not sign in and pull the account's inventory",
    );
    await waitForTree(
      (t) => t.groups[ids.web] === ids.prod && t.groups[ids.prod] === null && t.servers[ids.alpha] === null && t.servers[ids.beta] === ids.prod,
      "the account's tree is not drawn",
    );
    // A nested group starts collapsed; open it so its servers are drawn.
    await groupHeader(ids.web).click();
    await app.driver.wait(async () => (await groupHeader(ids.web).getAttribute("aria-expanded")) === "true", 5_000);
  });

  afterAll(async () => {
    await app?.close();
    await display?.stop();
    await cloud?.stop();
  });

  it("drops a server onto a nested group: drawn inside it and its row names it", async () => {
    const from = await centreOf(await serverRow(ids.alpha));
    const to = await centreOf(await groupHeader(ids.web));
    await pointerPath(app.driver, { from, to, press: true, release: true });

    const after = await waitForTree((t) => t.servers[ids.alpha] === ids.web, "the server is not drawn in the nested group");
    expect(after.groups[ids.web]).toBe(ids.prod);
    expect(after.servers[ids.beta]).toBe(ids.prod);
    const rows = await waitForRows(serverRows, (r) => r.find((row) => row.id === ids.alpha)?.group_id === ids.web, "the server's row was not moved");
    expect(rows).toEqual([
      { id: ids.alpha, group_id: ids.web },
      { id: ids.beta, group_id: ids.prod },
    ]);
  });

  it("drops a nested group on the Top Level strip: drawn at the top and its row has no parent", async () => {
    const from = await centreOf(await groupHeader(ids.web));
    // Past the 5-pixel threshold the drag starts and the Top Level strip appears above the tree.
    await pointerPath(app.driver, { from, to: below(from, 12), press: true });
    const strip = await app.driver.wait(
      async () => (await app.driver.findElements(By.xpath(`//*[@data-drop-root="true" and normalize-space(.)="Top Level"]`)))[0],
      5_000,
      "no Top Level strip while a group is dragged",
    );
    await pointerPath(app.driver, { from: below(from, 12), to: await centreOf(strip), release: true });

    const after = await waitForTree((t) => t.groups[ids.web] === null, "the group is not drawn at the top level");
    expect(after.groups[ids.prod]).toBeNull();
    expect(after.servers[ids.beta]).toBe(ids.prod);
    expect(await app.driver.findElements(By.xpath(`//*[normalize-space(.)="Top Level"]`))).toHaveLength(0);
    await waitForRows(groupRows, (r) => r.find((row) => row.id === ids.web)?.parent_id === null, "the group's row still has a parent");
    expect(await cloud.rows(groupRows)).toEqual([
      { id: ids.prod, parent_id: null },
      { id: ids.web, parent_id: null },
    ]);
  });

  it("shows another installation's change through the realtime feed, well before the minute's sync", async () => {
    const renamed = await account.client
      .from("servers")
      .upsert({ id: ids.beta, name: "gamma", host: "10.9.0.2", order_index: 1, group_id: ids.prod });
    expect(renamed.error).toBeNull();
    await app.driver.wait(
      async () => (await serverRow(ids.beta).getAttribute("textContent")).includes("gamma"),
      15_000,
      "the change did not reach the page through the realtime feed",
    );
  });
});
