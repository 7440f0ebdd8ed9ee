import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { startSshd, type Sshd } from "../harness/sshd.js";

// A server that hangs during a download stalls only that download: the window, another session's
// shell and another server's file listing keep answering, and the download ends with a clear text
// within the session's limit, leaving the old local file as it was.
describe("SFTP against a server that stops answering", () => {
  let display: Display;
  let stalled: Sshd;
  let other: Sshd;
  let app: App;
  let localDir: string;
  const sizeMiB = 256; // enough to be part-way through when the server stops

  async function connect(id: string, server: Sshd): Promise<void> {
    const answer = await app.invoke("ssh_connect", {
      id,
      host: server.host,
      port: server.port,
      username: server.user,
      authMethod: "password",
      password: server.password,
    });
    expect(answer).toEqual({ ok: true, value: null });
  }

  beforeAll(async () => {
    display = await startDisplay();
    [stalled, other] = await Promise.all([startSshd(), startSshd()]);
    app = await startApp({ display });
    localDir = mkdtempSync(join(tmpdir(), "vintral-sftp-e2e-"));
    const remote = join(stalled.workDir, "big.bin");
    execFileSync("sh", ["-c", `head -c ${sizeMiB * 1024 * 1024} /dev/urandom > '${remote}' && chown ${stalled.user} '${remote}'`]);
  }, 120_000);

  afterAll(async () => {
    stalled?.signalAll("SIGCONT");
    await app?.close();
    await stalled?.dispose();
    await other?.dispose();
    await display?.stop();
    if (localDir) rmSync(localDir, { recursive: true, force: true });
  });

  it("keeps the window and other sessions answering, then fails the download in time", async () => {
    await connect("stalled", stalled);
    await connect("other", other);
    await connect("typing", other);
    expect(await app.invoke("ssh_shell_open", { id: "typing" })).toEqual({ ok: true, value: "" });
    await app.record("ssh-data-typing");

    const local = join(localDir, "big.bin");
    writeFileSync(local, "previous content");
    await app.inPage(
      `const started = performance.now();
       window.__download = null;
       window.__VINTRAL_IPC__.invoke("sftp_download", { id: "stalled", remotePath: args[0], localPath: args[1] }).then(
         () => { window.__download = { ok: true, ms: performance.now() - started }; },
         (error) => { window.__download = { ok: false, error: String(error), ms: performance.now() - started }; });
       done(null);`,
      join(stalled.workDir, "big.bin"),
      local,
    );

    // Stop the server once the transfer is well under way.
    const partial = (): number => {
      const part = readdirSync(localDir).find((name) => name.endsWith(".part"));
      try {
        return part ? statSync(join(localDir, part)).size : 0;
      } catch {
        return 0;
      }
    };
    const deadline = Date.now() + 60_000;
    while (partial() < 8 * 1024 * 1024 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 5));
    expect(partial()).toBeGreaterThanOrEqual(8 * 1024 * 1024);
    stalled.signalAll("SIGSTOP");
    const stoppedAt = Date.now();

    // Until the download has ended: a window command, a keystroke's echo in the other session and
    // the other server's listing, each timed in the page.
    const slowest = { window: 0, typing: 0, listing: 0 };
    let rounds = 0;
    type DownloadOutcome = { ok: boolean; error?: string; ms: number };
    let download = null as DownloadOutcome | null;
    while (download === null && Date.now() - stoppedAt < 60_000) {
      const probe = await app.inPage<{ window: number; typing: number; listing: number; download: DownloadOutcome | null }>(
        `const ipc = window.__VINTRAL_IPC__;
         // A step that hangs counts as 10 s, so the probe still answers and says which one it was.
         const timed = async (work) => {
           const t = performance.now();
           await Promise.race([work(), new Promise((resolve) => setTimeout(resolve, 10_000))]);
           return performance.now() - t;
         };
         const marker = "m" + args[0];
         const echoed = () => new Promise((resolve) => {
           const check = () => (window.__e2eEvents["ssh-data-typing"] ?? []).join("").includes(marker) ? resolve() : setTimeout(check, 2);
           check();
         });
         const window_ = await timed(() => ipc.invoke("plugin:app|version"));
         const typing = await timed(async () => { await ipc.invoke("ssh_shell_write", { id: "typing", data: marker }); await echoed(); });
         const listing = await timed(() => ipc.invoke("sftp_list", { id: "other", path: args[1] }));
         await ipc.invoke("ssh_shell_write", { id: "typing", data: "\u0015" }); // clear the line: no wrapping
         done({ window: window_, typing, listing, download: window.__download });`,
        rounds++,
        other.workDir,
      );
      slowest.window = Math.max(slowest.window, probe.window);
      slowest.typing = Math.max(slowest.typing, probe.typing);
      slowest.listing = Math.max(slowest.listing, probe.listing);
      download = probe.download;
      await new Promise((r) => setTimeout(r, 100));
    }
    const endedAfter = Date.now() - stoppedAt;

    // Anything held up by the stopped server would wait for the session's 20 s limit. On a machine
    // loaded beyond its cores, single answers also wait for a CPU, so the 200 ms bound is only
    // checked when the machine has room; the slowest answers are printed either way.
    const calm = loadavg()[0]! < cpus().length;
    console.log(`slowest answers while the server was stopped (ms): ${JSON.stringify(slowest)}, load ${loadavg()[0]!.toFixed(1)}`);
    const bound = calm ? 200 : 1000;
    expect(rounds).toBeGreaterThan(5);
    expect(slowest.window).toBeLessThan(bound);
    expect(slowest.typing).toBeLessThan(bound);
    expect(slowest.listing).toBeLessThan(bound);
    expect(download?.ok).toBe(false);
    expect(download?.error).toMatch(/^Remote file read failed: \[Session\(-9\)\]/);
    expect(endedAfter).toBeLessThan(30_000);
    expect(readFileSync(local, "utf8")).toBe("previous content");
    expect(readdirSync(localDir).filter((name) => name.endsWith(".part"))).toEqual([]);
    expect(existsSync(local)).toBe(true);
  }, 180_000);
});
