import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { By, until } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { repoRoot } from "../harness/paths.js";

// The fleet overview in the real window, signed out (the inventory lives in the window only):
// a Termius export imported through the dialog shows in the sidebar and on the cards, and the
// export lands in the user's download folder under the day's name.
describe("fleet overview, import and export in the window", () => {
  let display: Display;
  let app: App;
  let dataDir = "";
  let downloads = "";
  const shots = process.env.VINTRAL_SCREENSHOTS;

  const button = (text: string) => By.xpath(`//button[normalize-space()="${text}"]`);
  const waitFor = (locator: By, what: string) => app.driver.wait(until.elementLocated(locator), 20_000, what);
  const screenshot = async (name: string) => {
    if (shots) writeFileSync(join(shots, `${name}.png`), await app.driver.takeScreenshot(), "base64");
  };
  /** Server name -> the name of the sidebar group it is drawn in (null outside every group). */
  const sidebar = () =>
    app.driver.executeScript<Record<string, string | null>>(`
      const out = {};
      for (const row of document.querySelectorAll("[data-server-id]"))
        out[row.textContent.replace(/(PROD|STAGE|DEV|OTHER)$/, "")] = row.closest("[data-drop-group-name]")?.getAttribute("data-drop-group-name") ?? null;
      return out;`);
  const cards = () =>
    app.driver.executeScript<string[]>(`return [...document.querySelectorAll("[data-server-card]")].map((c) => c.getAttribute("aria-label"));`);

  beforeAll(async () => {
    dataDir = mkdtempSync(join(tmpdir(), "vintral-e2e-fleet-"));
    const config = join(dataDir, "config");
    downloads = join(dataDir, "downloads");
    mkdirSync(config);
    writeFileSync(join(config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
    process.env.XDG_CONFIG_HOME = config;
    display = await startDisplay();
    app = await startApp({ display, dataDir: join(dataDir, "app") });
    await app.driver.manage().window().setRect({ width: 1200, height: 760 });
    // The signed-out window shows the sample servers.
    await app.driver.wait(async () => (await cards()).length === 6, 20_000, "the sample servers are not on the cards");
    await screenshot("fleet-sample");
  });

  afterAll(async () => {
    await app?.close();
    await display?.stop();
    if (dataDir) rmSync(dataDir, { recursive: true, force: true });
  });

  it("imports a Termius export through the dialog: the servers show in the sidebar and on the cards", async () => {
    await (await waitFor(button("Import"), "no Import button")).click();
    await (await waitFor(By.xpath('//button[.//span[normalize-space()="Termius"]]'), "no Termius source")).click();
    const input = await app.driver.findElement(By.css('[data-testid="import-file"]'));
    await input.sendKeys(resolve(repoRoot, "web/inventory/import/fixtures/termius.csv"));
    await waitFor(By.xpath('//*[contains(normalize-space(), "PREVIEW · 4 SERVERS FOUND")]'), "no preview of the file");
    await screenshot("fleet-import-preview");
    await (await app.driver.findElement(button("Import 4"))).click();
    await (await waitFor(button("Done"), "the import did not finish")).click();

    await app.driver.wait(async () => (await cards()).length === 10, 20_000, "the imported servers are not on the cards");
    expect(await cards()).toEqual(expect.arrayContaining(["web", "db", "nameless-user"]));
    const tree = await sidebar();
    // "Prod" and " prod " became one new group; the rest stayed out of groups.
    expect(tree).toMatchObject({ web: "Prod", "multi\nline": "Prod", db: null, "nameless-user": null });
    await screenshot("fleet-imported");
  });

  it("exports the inventory into the download folder under the day's name", async () => {
    const name = `vintral-servers-${new Date().toISOString().slice(0, 10)}.json`;
    await (await app.driver.findElement(button("Export"))).click();
    const file = join(downloads, name);
    await app.driver.wait(async () => existsSync(file) && readFileSync(file, "utf8").trim().endsWith("}"), 20_000, `no ${file}`);
    const exported = JSON.parse(readFileSync(file, "utf8")) as { version: number; servers: { name: string; group?: string; host: string }[] };
    expect(exported.version).toBe(1);
    expect(exported.servers).toHaveLength(10);
    expect(exported.servers.find((s) => s.name === "web")).toMatchObject({ host: "10.0.0.5", group: "Prod" });
    const keys = new Set(exported.servers.flatMap((s) => Object.keys(s)));
    for (const key of ["id", "userId", "groupId", "privateKeyId", "updatedAt", "status"]) expect(keys.has(key)).toBe(false);
  });
});
