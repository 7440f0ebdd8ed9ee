import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execFileSync } from "node:child_process";
import { chmodSync, rmSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { repoRoot, startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { clickRow, crumbs, listedNames, openRow, rowNamed, waitForNames } from "../harness/fileBrowser.js";
import { startKeyring, type Keyring } from "../harness/keyring.js";
import { startSshd, type Sshd } from "../harness/sshd.js";
import { addServer, goTo, sessions } from "../harness/terminalPage.js";

// The file browser in the real window against a real OpenSSH server: odd names, permissions, an
// unreadable folder with Retry, and a folder of 10,000 entries.
describe("SFTP browser in the window", () => {
  let display: Display;
  let keyring: Keyring;
  let sshd: Sshd;
  let app: App;
  let tree: string;
  const serverId = `sftp-e2e-${Date.now()}`;

  async function bodyText(): Promise<string> {
    return (await app.driver.findElement(By.css("body")).getAttribute("textContent")) ?? "";
  }

  /** Opens the folders of an absolute path one double-click at a time. */
  async function openPath(path: string): Promise<void> {
    for (const part of path.split("/").filter(Boolean)) {
      await rowNamed(app, part).then(async (row) => {
        if (!row) await waitForNames(app, (names) => names.includes(part), `no ${part}`);
      });
      await openRow(app, part);
      await app.driver.wait(async () => (await crumbs(app)).at(-1) === part, 10_000, `did not open ${part}`);
    }
  }

  beforeAll(async () => {
    display = await startDisplay();
    keyring = await startKeyring();
    process.env.DBUS_SESSION_BUS_ADDRESS = keyring.busAddress;
    sshd = await startSshd();
    tree = execFileSync(join(repoRoot, "fixtures/sftp-tree.sh"), [sshd.workDir, sshd.user], { encoding: "utf8" }).trim();
    app = await startApp({ display });
    await app.driver.manage().window().setRect({ width: 1100, height: 700 });
    await app.driver
      .wait(() => app.driver.executeScript("return window.__VINTRAL_AUTOMATION__.store.getState().servers.length > 0"), 15_000)
      .catch(() => {});
    await addServer(app, { id: serverId, name: "files fixture", host: sshd.host, port: sshd.port, username: sshd.user });
    const saved = await app.invoke("keychain_save", { service: `vintral.server.password.${serverId}`, key: serverId, value: sshd.password });
    expect(saved).toEqual({ ok: true, value: null });
  });

  afterAll(async () => {
    await app?.close();
    await sshd?.dispose();
    // The fixture's folder outlives the server; its 10,000 files go here.
    if (tree) rmSync(tree, { recursive: true, force: true });
    await keyring?.stop();
    await display?.stop();
  });

  it("opens a session for the server and lists /", async () => {
    await goTo(app, `/files/${serverId}`);
    await waitForNames(app, (names) => names.includes("tmp") && names.includes("etc"), "no listing of /");
    const own = (await sessions(app)).filter((s) => s.serverId === serverId);
    expect(own).toEqual([expect.objectContaining({ status: "connected" })]);
  });

  it("shows names with spaces, newlines and bytes that are not UTF-8, and a mode-600 file as 600", async () => {
    await openPath(tree);
    const names = await waitForNames(app, (n) => n.includes("with space.txt"), "no fixture tree");
    expect(names).toEqual([
      "locked",
      "many",
      "sub dir",
      "bad-\uFFFD-name.txt",
      "line\u21b5break.txt",
      "secret.txt",
      "with space.txt",
    ]);
    const secret = await rowNamed(app, "secret.txt");
    const cells = (await secret!.findElements(By.css('[role="cell"]'))).slice(1);
    expect(await Promise.all(cells.map((c) => c.getAttribute("textContent")))).toEqual(["8.0 B", expect.stringMatching(/\d/), "600"]);

    const row = await clickRow(app, "bad-\uFFFD-name.txt");
    expect(await row.getAttribute("aria-selected")).toBe("true");
    const details = await app.driver.findElement(By.css('aside[aria-label="Details"]'));
    expect(await details.getAttribute("textContent")).toContain(`${tree}/bad-\uFFFD-name.txt`);
    const selected = (await app.driver.findElements(By.css('[role="row"][aria-selected="true"]'))).length;
    expect(selected).toBe(1);
  });

  it("opens a folder with a space in its name, and Up comes back", async () => {
    await openRow(app, "sub dir");
    await waitForNames(app, (names) => names.join() === "inner.txt", "sub dir not listed");
    expect((await crumbs(app)).at(-1)).toBe("sub dir");
    await app.driver.findElement(By.css('button[aria-label="Up"]')).click();
    await waitForNames(app, (names) => names.includes("with space.txt"), "Up did not come back");
    expect((await crumbs(app)).at(-1)).toBe("browse");
  });

  it("an unreadable folder shows the SFTP error; Retry lists it once it is readable", async () => {
    await openRow(app, "locked");
    await app.driver.wait(async () => (await bodyText()).includes("SFTP Error"), 10_000, "no error card");
    expect(await bodyText()).toMatch(/Read dir failed: \[SFTP\(3\)\] permission denied/);
    expect(await listedNames(app)).toEqual([]);

    chmodSync(join(tree, "locked"), 0o755);
    await app.driver.findElement(By.xpath("//button[normalize-space()='Retry']")).click();
    await waitForNames(app, (names) => names.join() === "unlocked.txt", "Retry did not list the folder");
    expect(await bodyText()).not.toContain("SFTP Error");
    await app.driver.findElement(By.css('button[aria-label="Up"]')).click();
    await waitForNames(app, (names) => names.includes("with space.txt"), "Up did not come back");
  });

  it("lists a folder of 10,000 entries and scrolls to its end while the window answers", async () => {
    const started = Date.now();
    await openRow(app, "many");
    await waitForNames(app, (names) => names[0] === "f00000", "the big folder was not listed", 60_000);
    const listedMs = Date.now() - started;

    // Scroll to the end in steps, as a user dragging the bar, timing each step to the drawn rows.
    const steps = (await app.driver.executeAsyncScript(
      `const finish = arguments[0];
       const rows = document.querySelector('[data-testid="file-rows"]');
       const times = [];
       const step = () => {
         const before = performance.now();
         rows.scrollTop += rows.clientHeight * 20;
         requestAnimationFrame(() => requestAnimationFrame(() => {
           times.push(performance.now() - before);
           if (rows.scrollTop + rows.clientHeight >= rows.scrollHeight) finish({ times, height: rows.scrollHeight });
           else step();
         }));
       };
       step();`,
    )) as { times: number[]; height: number };
    const names = await waitForNames(app, (n) => n.includes("f09999"), "the last entry was not shown");
    expect(names.length).toBeLessThan(200);
    expect(steps.height).toBeGreaterThan(10_000 * 20);
    expect(await app.invoke("ssh_is_connected", { id: "none" })).toEqual({ ok: true, value: false });

    const sorted = [...steps.times].sort((a, b) => a - b);
    console.log(
      `10,000-entry folder: listed and drawn in ${listedMs} ms; ${steps.times.length} scroll steps, ` +
        `median ${sorted[Math.floor(sorted.length / 2)]!.toFixed(1)} ms, max ${sorted.at(-1)!.toFixed(1)} ms per step; ` +
        `load ${loadavg().map((l) => l.toFixed(2)).join(" ")}`,
    );
  });

  it("after a refused connect shows the host's text, and Retry connects again once the server is back", async () => {
    const downId = `${serverId}-down`;
    await addServer(app, { id: downId, name: "down fixture", host: sshd.host, port: sshd.port, username: sshd.user });
    const saved = await app.invoke("keychain_save", { service: `vintral.server.password.${downId}`, key: downId, value: sshd.password });
    expect(saved).toEqual({ ok: true, value: null });
    await sshd.stop();
    try {
      await goTo(app, `/files/${downId}`);
      await app.driver.wait(async () => (await bodyText()).includes("SFTP Error"), 30_000, "no error card");
      expect(await bodyText()).toMatch(/TCP connect failed: .+/);
    } finally {
      await sshd.restart();
    }
    const failed = (await sessions(app)).filter((s) => s.serverId === downId);
    expect(failed).toEqual([expect.objectContaining({ status: "error" })]);

    await app.driver.findElement(By.xpath("//button[normalize-space()='Retry']")).click();
    await waitForNames(app, (names) => names.includes("tmp"), "Retry did not list /", 30_000).catch(async (e) => {
      throw new Error(`${e}\n${await bodyText()}\n${JSON.stringify(await sessions(app))}`);
    });
    const now = (await sessions(app)).filter((s) => s.serverId === downId);
    expect(now).toEqual([expect.objectContaining({ status: "connected" })]);
    expect(now[0]!.id).not.toBe(failed[0]!.id);
  });
});
