import { spawn, type ChildProcess, execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { Capabilities, WebDriver } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";
import { appBinary } from "./paths.js";
import type { Display } from "./display.js";

const exec = promisify(execFile);

/** The answer of one bridge call: the promise's value, or the value it was rejected with. */
export type Answer = { ok: true; value: unknown } | { ok: false; error: unknown };

export interface AppOptions {
  display: Display;
  /** The executable to drive; the application by default (see probeBinary()). */
  binary?: string;
  /** The per-user application folder (profile, window state); a fresh temporary one by default. */
  dataDir?: string;
  /** Extra command-line arguments for the executable. */
  args?: string[];
  /**
   * Keep the onboarding overlay, which covers the window until an account is signed in. By default
   * it is hidden (and marked completed) so that tests of other screens reach the window beneath.
   */
  onboarding?: boolean;
}

export interface App {
  driver: WebDriver;
  dataDir: string;
  /** Calls window.__VINTRAL_IPC__.invoke in the page and reports how the promise settled. */
  invoke(cmd: string, args?: unknown): Promise<Answer>;
  /** Runs an async function body in the page; `done(value)` ends it. Arguments are `args[0..]`. */
  inPage<T>(body: string, ...args: unknown[]): Promise<T>;
  /** Starts recording events of this name in the page (through the bridge's listen). */
  record(event: string): Promise<Answer>;
  /** The payloads recorded for this name so far. */
  recorded<T = unknown>(event: string): Promise<T[]>;
  /** Waits until at least `count` events of this name were recorded; returns their payloads. */
  waitForEvents<T = unknown>(event: string, count: number, timeoutMs?: number): Promise<T[]>;
  /** The X window id of window `main` (for xprop checks). */
  windowId(): Promise<string>;
  /** Ends the session (which closes the window and ends the application) and stops the driver. */
  close(): Promise<void>;
}

// Tests reach nothing beyond this machine: requests the page makes to outside hosts (web fonts)
// go to a closed loopback port instead of being looked up.
export const LOOPBACK_ONLY = {
  http_proxy: "http://127.0.0.1:9",
  https_proxy: "http://127.0.0.1:9",
  no_proxy: "localhost,127.0.0.1,::1",
};

// Drivers still running when the test process ends (a test that timed out mid-start) are stopped
// with it; the driver ends the application it started.
const runningDrivers = new Set<ChildProcess>();
process.on("exit", () => {
  for (const driver of runningDrivers) if (driver.exitCode === null && driver.pid) process.kill(driver.pid, "SIGTERM");
});

async function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => resolvePort(typeof address === "object" && address ? address.port : 0));
    });
  });
}

async function waitForDriver(url: string, driverProcess: ChildProcess): Promise<void> {
  const deadline = Date.now() + 60_000;
  while (Date.now() < deadline) {
    if (driverProcess.exitCode !== null) throw new Error("WebKitWebDriver exited at start");
    try {
      const response = await fetch(`${url}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

/**
 * Starts the application under WebKitWebDriver on the given display and waits until its page has
 * loaded with the bridge in place.
 */
export async function startApp(options: AppOptions): Promise<App> {
  const ownDataDir = options.dataDir === undefined;
  const dataDir = options.dataDir ?? mkdtempSync(join(tmpdir(), "vintral-data-"));
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=local"], {
    env: { ...process.env, ...LOOPBACK_ONLY, DISPLAY: options.display.name },
    stdio: ["ignore", "ignore", "inherit"],
  });
  runningDrivers.add(driverProcess);
  let driver: WebDriver | undefined;
  const stopDriver = () => {
    runningDrivers.delete(driverProcess);
    if (driverProcess.exitCode === null && driverProcess.pid) process.kill(driverProcess.pid, "SIGTERM");
  };
  try {
    await waitForDriver(url, driverProcess);
    const capabilities = new Capabilities({
      "webkitgtk:browserOptions": {
        binary: options.binary ?? appBinary(),
        args: ["--automation", `--data-dir=${dataDir}`, ...(options.args ?? [])],
      },
    });
    driver = await WebDriver.createSession(new Executor(new HttpClient(url)), capabilities);
    await driver.wait(
      () => driver!.executeScript("return document.readyState === 'complete' && !!window.__VINTRAL_IPC__"),
      120_000,
      "the page did not load with the bridge",
    );
  } catch (error) {
    await driver?.quit().catch(() => {});
    stopDriver();
    throw error;
  }
  const session = driver;

  const inPage = <T>(body: string, ...args: unknown[]): Promise<T> =>
    session.executeAsyncScript(
      `const done = arguments[arguments.length - 1]; const args = Array.from(arguments).slice(0, -1);
       (async () => { ${body} })().catch((e) => done({ __pageError: String(e && e.stack || e) }));`,
      ...args,
    ) as Promise<T>;

  const app: App = {
    driver: session,
    dataDir,
    invoke: (cmd, args) =>
      inPage<Answer>(
        `window.__VINTRAL_IPC__.invoke(args[0], args[1]).then(
           (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
        cmd,
        args,
      ),
    inPage,
    record: (event) =>
      inPage<Answer>(
        `const store = (window.__e2eEvents ??= {});
         store[args[0]] ??= [];
         window.__VINTRAL_IPC__.listen(args[0], (e) => store[args[0]].push(e.payload)).then(
           () => done({ ok: true, value: null }), (error) => done({ ok: false, error }));`,
        event,
      ),
    recorded: async <T>(event: string) =>
      (await session.executeScript(`return (window.__e2eEvents ?? {})[arguments[0]] ?? [];`, event)) as T[],
    async waitForEvents<T>(event: string, count: number, timeoutMs = 60_000) {
      let seen: T[] = [];
      await session.wait(
        async () => {
          seen = await app.recorded<T>(event);
          return seen.length >= count;
        },
        timeoutMs,
        `fewer than ${count} "${event}" events arrived`,
      );
      return seen;
    },
    async windowId() {
      const { stdout } = await exec("xwininfo", ["-root", "-tree"], { env: { ...process.env, DISPLAY: options.display.name } });
      const line = stdout.split("\n").find((l) => /"Vintral": \("vintral"/.test(l));
      if (!line) throw new Error("window main not found on the display");
      return line.trim().split(/\s+/)[0];
    },
    async close() {
      // A driver whose browser went away mid-command may never answer; it is stopped either way.
      await Promise.race([session.quit().catch(() => {}), new Promise((r) => setTimeout(r, 15_000))]);
      stopDriver();
      // The engine's processes may still be writing their last files as they end; a folder left in
      // the temporary directory is no test failure.
      if (ownDataDir) {
        try {
          rmSync(dataDir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
        } catch {
          // left behind
        }
      }
    },
  };
  if (!options.onboarding) await hideOnboarding(app);
  return app;
}

/**
 * Lets a test of another screen reach the window: marks onboarding completed (kept across reloads,
 * so a signed-in page shows no overlay) and hides the overlay of a signed-out page until the next reload.
 */
export async function hideOnboarding(app: App): Promise<void> {
  await app.inPage(
    `localStorage.setItem("onboarding.completed", "true");
     const style = document.createElement("style");
     style.textContent = '[data-testid="onboarding-overlay"] { display: none !important; }';
     document.head.append(style);
     done(null);`,
  );
}
