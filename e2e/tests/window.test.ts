import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { netState, waitForMaximized } from "../harness/windowState.js";

// Window buttons and the window-state file, under a window manager (maximise and minimise need one).
describe("window main", () => {
  let display: Display;
  let dataDir: string;

  beforeAll(async () => {
    display = await startDisplay({ windowManager: true });
    dataDir = mkdtempSync(join(tmpdir(), "vintral-window-"));
  });
  afterAll(async () => {
    await display?.stop();
    rmSync(dataDir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });


  it("opens frameless at 1100 x 680, and its buttons maximise, restore and minimise it", async () => {
    const app = await startApp({ display, dataDir });
    try {
      const size = await app.inPage<number[]>("done([window.innerWidth, window.innerHeight]);");
      expect(size).toEqual([1100, 680]);

      expect(await app.invoke("plugin:window|toggle_maximize", { label: "main" })).toEqual({ ok: true, value: null });
      await waitForMaximized(app, true);
      expect(await app.invoke("plugin:window|toggle_maximize", { label: "main" })).toEqual({ ok: true, value: null });
      await waitForMaximized(app, false);

      expect(await app.invoke("plugin:window|minimize", { label: "main" })).toEqual({ ok: true, value: null });
      await app.driver.wait(async () => (await netState(app, display)).includes("_NET_WM_STATE_HIDDEN"), 30_000);
    } finally {
      await app.close();
    }
  });

  it("writes the window state when closed and opens maximised next time", async () => {
    const first = await startApp({ display, dataDir });
    try {
      await first.invoke("plugin:window|toggle_maximize", { label: "main" });
      await waitForMaximized(first, true);
      // The page's close button: the window closes and the application ends.
      await first.invoke("plugin:window|close", { label: "main" }).catch(() => {});
      const file = join(dataDir, ".window-state.json");
      await first.driver.wait(async () => existsSync(file), 30_000, "no window state was written");
      const saved = JSON.parse(readFileSync(file, "utf8")).main;
      expect(saved).toMatchObject({ maximized: true, decorated: false, fullscreen: false, width: 1100, height: 680 });
      for (const key of ["x", "y", "prev_x", "prev_y", "visible"]) expect(saved).toHaveProperty(key);
    } finally {
      await first.close();
    }

    const second = await startApp({ display, dataDir });
    try {
      await waitForMaximized(second, true);
    } finally {
      await second.close();
    }
  });
});
