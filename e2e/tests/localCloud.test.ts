import { execFile, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { afterAll, describe, expect, it } from "vitest";
import { frontEndCloudSettings } from "../harness/cloud.js";
import { repoRoot } from "../harness/paths.js";

const run = promisify(execFile);
const script = resolve(repoRoot, "scripts/local-cloud");

// The run command's local cloud: started for an owner process, shared by a second one, stopped by
// itself once no owner is left, and taken over after a start that left everything running.
describe("local cloud of the run command", () => {
  const dir = mkdtempSync(join(tmpdir(), "vintral-local-cloud-test-"));
  const env = { ...process.env, VINTRAL_LOCAL_CLOUD_DIR: dir };
  const owners: ChildProcess[] = [];
  const settings = frontEndCloudSettings();

  const owner = () => {
    const child = spawn("sleep", ["600"], { stdio: "ignore" });
    owners.push(child);
    return child;
  };
  const state = () =>
    Object.fromEntries(
      readFileSync(join(dir, "run.env"), "utf8")
        .trim()
        .split("\n")
        .map((line) => line.split("=", 2) as [string, string]),
    );
  // A stopped process its parent has not reaped yet (a zombie: state "Z") has ended.
  const alive = (pid: string | number) => {
    try {
      process.kill(Number(pid), 0);
    } catch {
      return false;
    }
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
    } catch {
      return false;
    }
  };
  const answers = async () => {
    const response = await fetch(`${settings.url}/rest/v1/servers`, { headers: { apikey: settings.publishableKey } }).catch(() => null);
    return response?.status === 200;
  };
  const waitUntil = async (check: () => boolean | Promise<boolean>, what: string) => {
    const deadline = Date.now() + 20_000;
    while (!(await check())) {
      if (Date.now() > deadline) throw new Error(what);
      await new Promise((r) => setTimeout(r, 200));
    }
  };

  afterAll(async () => {
    for (const child of owners) child.kill();
    await run(script, ["stop"], { env }).catch(() => {});
    rmSync(dir, { recursive: true, force: true });
  });

  it("starts nothing for a build whose cloud is not on loopback", async () => {
    const elsewhere = join(dir, "elsewhere");
    const { stdout } = await run(script, ["start", String(process.pid)], {
      env: { ...env, VINTRAL_LOCAL_CLOUD_DIR: elsewhere, VITE_CLOUD_URL: "https://project.example.co" },
    });
    expect(stdout).toContain("nothing to start");
    expect(existsSync(elsewhere)).toBe(false);
  });

  it("serves every owner and stops by itself, by process id, once the last one ends", async () => {
    const first = owner();
    const second = owner();
    await run(script, ["start", String(first.pid)], { env });
    const { standin_pid, postgres_pid } = state();
    expect(await answers()).toBe(true);
    const { stdout } = await run(script, ["start", String(second.pid)], { env });
    expect(stdout).toContain("re-using");

    first.kill();
    await new Promise((r) => setTimeout(r, 2500));
    expect(alive(standin_pid!) && (await answers())).toBe(true);
    second.kill();
    // The watcher stops both, then removes the run's state file.
    await waitUntil(
      () => !alive(standin_pid!) && !alive(postgres_pid!) && !existsSync(join(dir, "run.env")),
      "the local cloud outlived its owners",
    );
  });

  it("takes over what a start left running when its owner and watcher died", async () => {
    const lost = owner();
    await run(script, ["start", String(lost.pid)], { env });
    const before = state();
    // The watcher and the owner die without stopping anything.
    const watcher = readFileSync(join(dir, "watch.pid"), "utf8").trim();
    process.kill(Number(watcher), "SIGKILL");
    lost.kill("SIGKILL");
    await new Promise((r) => setTimeout(r, 1500));
    expect(alive(before.standin_pid!)).toBe(true);

    const next = owner();
    await run(script, ["start", String(next.pid)], { env });
    // The start stopped it; its last moments (exit, reaping by whoever adopted it) may trail.
    await waitUntil(() => !alive(before.standin_pid!), "the left-behind stand-in was not stopped");
    expect(await answers()).toBe(true);
    next.kill();
    await waitUntil(() => !existsSync(join(dir, "run.env")), "the taken-over cloud did not stop");
  });
});
