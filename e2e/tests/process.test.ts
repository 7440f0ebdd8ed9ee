import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { LOOPBACK_ONLY, probeBinary, startDisplay, type Display } from "../harness/index.js";

// Process exit and restart, watched from outside: the shell runs without a driver here, and a page
// script (run after load) reports through the probe plug-in on the process's standard output.
describe("the application process", () => {
  let display: Display;
  let dir: string;

  beforeAll(async () => {
    display = await startDisplay();
    dir = mkdtempSync(join(tmpdir(), "vintral-process-"));
  });
  afterAll(async () => {
    await display?.stop();
    rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  function runWithPageScript(name: string, script: string): Promise<{ code: number | null; reports: unknown[] }> {
    const scriptFile = join(dir, `${name}.js`);
    writeFileSync(scriptFile, script);
    const child = spawn(probeBinary(), [`--data-dir=${join(dir, name)}`, `--probe-script=${scriptFile}`], {
      env: { ...process.env, ...LOOPBACK_ONLY, DISPLAY: display.name },
      stdio: ["ignore", "pipe", "ignore"],
    });
    let output = "";
    child.stdout.on("data", (chunk) => (output += chunk));
    const timer = setTimeout(() => child.kill("SIGKILL"), 150_000);
    return new Promise((resolve) =>
      // The pipe closes only when every instance writing to it (a restarted one too) has ended.
      child.stdout.on("close", () => {
        clearTimeout(timer);
        const reports = output
          .split("\n")
          .filter((line) => line.startsWith("report "))
          .map((line) => JSON.parse(line.slice("report ".length)));
        const finish = () => resolve({ code: child.exitCode, reports });
        if (child.exitCode !== null) finish();
        else child.on("exit", finish);
      }),
    );
  }

  it("ends with the code given to exit", async () => {
    const { code } = await runWithPageScript("exit", `window.__VINTRAL_IPC__.invoke("plugin:process|exit", { code: 7 });`);
    expect(code).toBe(7);
  });

  it("ends with 0 when its window is closed", async () => {
    const { code } = await runWithPageScript("close", `window.__VINTRAL_IPC__.invoke("plugin:window|close", { label: "main" });`);
    expect(code).toBe(0);
  });

  it("restarts as a new instance that keeps the page's local storage", async () => {
    const { reports } = await runWithPageScript(
      "restart",
      `(async () => {
         const ipc = window.__VINTRAL_IPC__;
         const run = Number(localStorage.getItem("run") ?? 0) + 1;
         localStorage.setItem("run", String(run));
         await ipc.invoke("plugin:probe|report", { run });
         await new Promise((r) => setTimeout(r, 300));
         if (run === 1) ipc.invoke("plugin:process|restart");
         else ipc.invoke("plugin:process|exit", { code: 0 });
       })();`,
    );
    expect(reports).toEqual([{ run: 1 }, { run: 2 }]);
  });
});
