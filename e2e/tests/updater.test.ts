import { execFile, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { LOOPBACK_ONLY, repoRoot, startDisplay, type Display } from "../harness/index.js";
import { startUpdateServer, type UpdateServer } from "../harness/updateServer.js";

const run = promisify(execFile);
const build = resolve(repoRoot, "build/host-release");
const packageScript = resolve(repoRoot, "scripts/package");

// Runs in every instance of the application: reports its version; the old release waits for the
// update banner, reports each text the banner shows and clicks Install Update; a release that
// shows "Update failed" or is the new one ends itself.
const PAGE_SCRIPT = `(async () => {
  const ipc = window.__VINTRAL_IPC__;
  const report = (what) => ipc.invoke("plugin:probe|report", what);
  const version = await ipc.invoke("plugin:app|version");
  await report({ version });
  if (version !== "1.0.36") {
    setTimeout(() => ipc.invoke("plugin:process|exit", { code: 0 }), 300);
    return;
  }
  const banner = () => [...document.querySelectorAll('[role="status"]')].find((e) => e.textContent.startsWith("Vintral v"));
  let seen = "";
  const watch = () => {
    const text = banner()?.textContent ?? "";
    if (text && text !== seen) {
      seen = text;
      report({ banner: text });
      if (text.includes("Update failed")) setTimeout(() => ipc.invoke("plugin:process|exit", { code: 0 }), 300);
    }
  };
  new MutationObserver(watch).observe(document.body, { subtree: true, childList: true, characterData: true });
  while (!banner()) await new Promise((r) => setTimeout(r, 100));
  watch();
  [...banner().querySelectorAll("button")].find((b) => b.textContent === "Install Update").click();
})();`;

describe("updating the application", () => {
  let display: Display;
  let server: UpdateServer;
  let dir: string;
  let oldArchive: string;
  let newArchiveName: string;
  let publicKey: string;

  beforeAll(async () => {
    for (const name of ["vintral-update-host", "vintral-update-host-next"])
      if (!existsSync(join(build, name))) throw new Error(`${name} is not built (build/host-release)`);
    display = await startDisplay();
    server = await startUpdateServer();
    dir = mkdtempSync(join(tmpdir(), "vintral-update-"));
    // A signing key for this run only.
    await run("minisign", ["-G", "-W", "-p", join(dir, "key.pub"), "-s", join(dir, "key.sec")]);
    publicKey = readFileSync(join(dir, "key.pub")).toString("base64");
    const pack = async (version: string, executable: string, out: string) =>
      (
        await run(packageScript, [
          "--version", version, "--base-url", server.origin, "--secret-key", join(dir, "key.sec"),
          "--executable", join(build, executable), "--out", out,
        ])
      ).stdout.trim();
    oldArchive = await pack("1.0.36", "vintral-update-host", join(dir, "old"));
    const newArchive = await pack("1.0.37", "vintral-update-host-next", server.root);
    newArchiveName = newArchive.slice(newArchive.lastIndexOf("/") + 1);

    // The same release under manifests that point at a tampered copy and at a server that drops the line.
    const manifest = JSON.parse(readFileSync(join(server.root, "latest.json"), "utf8"));
    const tampered = readFileSync(newArchive);
    tampered[tampered.length - 10] ^= 0x01;
    mkdirSync(join(server.root, "tampered"));
    writeFileSync(join(server.root, "tampered", newArchiveName), tampered);
    for (const [name, url] of [
      ["tampered.json", `${server.origin}/tampered/${newArchiveName}`],
      ["dropped.json", `${server.origin}/drop/${newArchiveName}`],
    ]) {
      manifest.platforms["linux-x86_64"].url = url;
      writeFileSync(join(server.root, name), JSON.stringify(manifest));
    }
  });

  afterAll(async () => {
    await server?.stop();
    await display?.stop();
    if (dir) rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  // An installation of 1.0.36 in its own folder; runs it until every instance (a restarted one too) has ended.
  async function runInstalled(name: string, manifest: string, pageScript = PAGE_SCRIPT) {
    const install = join(dir, name);
    mkdirSync(join(install, "versions", "1.0.36"), { recursive: true });
    await run("tar", ["-xzf", oldArchive, "-C", join(install, "versions", "1.0.36")]);
    symlinkSync("versions/1.0.36", join(install, "current"));
    const settings = join(dir, `${name}-settings.json`);
    writeFileSync(settings, JSON.stringify({ endpoints: [`${server.origin}/${manifest}`], pubkey: publicKey, caFile: server.caFile }));
    const script = join(dir, `${name}.js`);
    writeFileSync(script, pageScript);

    const child = spawn(
      join(install, "current", "vintral"),
      [`--data-dir=${join(dir, `${name}-data`)}`, `--updater-settings=${settings}`, `--probe-script=${script}`],
      { env: { ...process.env, ...LOOPBACK_ONLY, DISPLAY: display.name }, stdio: ["ignore", "pipe", "ignore"] },
    );
    let output = "";
    child.stdout.on("data", (chunk) => (output += chunk));
    const timer = setTimeout(() => child.kill("SIGKILL"), 150_000);
    await new Promise<void>((done) => child.stdout.on("close", () => done()));
    clearTimeout(timer);
    const reports = output
      .split("\n")
      .filter((line) => line.startsWith("report "))
      .map((line) => JSON.parse(line.slice("report ".length)) as { version?: string; banner?: string; [key: string]: unknown });
    return {
      reports,
      versions: () => readdirSync(join(install, "versions")).sort(),
      current: () => readlinkSync(join(install, "current")),
    };
  }

  it("offers the newer release, installs it with progress and restarts into it", async () => {
    const { reports, versions, current } = await runInstalled("good", "latest.json");
    const banners = reports.flatMap((r) => (r.banner ? [r.banner] : []));
    expect(reports[0]).toEqual({ version: "1.0.36" });
    expect(banners[0]).toBe("Vintral v1.0.37 is availableInstall UpdateSkip for now");
    expect(banners.some((b) => /^Vintral v1\.0\.37 is availableDownloading\.\.\. \d+%$/.test(b))).toBe(true);
    expect(banners).toContain("Vintral v1.0.37 is availableInstalling...");
    expect(banners.some((b) => b.includes("Update failed"))).toBe(false);
    expect(reports.at(-1)).toEqual({ version: "1.0.37" });
    expect(current()).toBe("versions/1.0.37");
    expect(versions()).toEqual(["1.0.36", "1.0.37"]);
  });

  it.each([
    ["a tampered release", "tampered.json"],
    ["a server that drops the download", "dropped.json"],
  ])("refuses %s and leaves the installation as it was", async (_, manifest) => {
    const { reports, versions, current } = await runInstalled(manifest.replace(".json", ""), manifest);
    expect(reports.filter((r) => r.version)).toEqual([{ version: "1.0.36" }]);
    expect(reports.at(-1)).toEqual({ banner: "Vintral v1.0.37 is availableUpdate failed. Check settings." });
    expect(current()).toBe("versions/1.0.36");
    expect(versions()).toEqual(["1.0.36"]);
  });

  it("runs one download at a time and refuses unknown releases and foreign channels", async () => {
    const { reports, versions, current } = await runInstalled(
      "concurrent",
      "latest.json",
      `(async () => {
        const ipc = window.__VINTRAL_IPC__;
        const settle = (p) => p.then(() => "resolved", (e) => String(e));
        const channel = async (name) => (await ipc.listen(name, () => {}), name);
        const update = await ipc.invoke("plugin:updater|check", {});
        const [a, b] = [await channel("channel:e2e-1"), await channel("channel:e2e-2")];
        const install = (onEvent, rid) => settle(ipc.invoke("plugin:updater|download_and_install", { onEvent, rid }));
        const first = install(a, update.rid);
        const second = install(b, update.rid);
        const results = { first: await first, second: await second };
        results.installBeforeDownload = await settle(ipc.invoke("plugin:updater|install", { rid: update.rid }));
        results.unknown = await install(a, 9999);
        results.foreignChannel = await install("rdp-status", update.rid);
        await ipc.invoke("plugin:probe|report", results);
        ipc.invoke("plugin:process|exit", { code: 0 });
      })();`,
    );
    expect(reports).toEqual([
      {
        first: "resolved",
        second: "An update download is already running",
        installBeforeDownload: "invalid updater binary format",
        unknown: "The update is not known (closed or never checked)",
        foreignChannel: "invalid args `onEvent` for command `download_and_install`: expected a progress channel",
      },
    ]);
    expect(current()).toBe("versions/1.0.37");
    expect(versions()).toEqual(["1.0.36", "1.0.37"]);
  });

  it("installs a release fetched by a separate download", async () => {
    const { reports, current } = await runInstalled(
      "two-step",
      "latest.json",
      `(async () => {
        const ipc = window.__VINTRAL_IPC__;
        const events = [];
        await ipc.listen("channel:e2e-steps", (e) => events.push(e.payload.event));
        const update = await ipc.invoke("plugin:updater|check", {});
        await ipc.invoke("plugin:updater|download", { onEvent: "channel:e2e-steps", rid: update.rid });
        await ipc.invoke("plugin:updater|install", { rid: update.rid });
        await ipc.invoke("plugin:resources|close", { rid: update.rid });
        const closed = await ipc.invoke("plugin:updater|install", { rid: update.rid }).then(() => "resolved", String);
        await ipc.invoke("plugin:probe|report", { first: events[0], last: events.at(-1), closed });
        ipc.invoke("plugin:process|exit", { code: 0 });
      })();`,
    );
    expect(reports).toEqual([
      { first: "Started", last: "Finished", closed: "The update is not known (closed or never checked)" },
    ]);
    expect(current()).toBe("versions/1.0.37");
  });
});
