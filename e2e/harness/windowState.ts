import { execFile } from "node:child_process";
import { promisify } from "node:util";
import type { App } from "./app.js";
import type { Display } from "./display.js";

const exec = promisify(execFile);

// The window manager's state atoms for the app's window, as xprop prints them.
export async function netState(app: App, display: Display): Promise<string> {
  const { stdout } = await exec("xprop", ["-id", await app.windowId(), "_NET_WM_STATE"], {
    env: { ...process.env, DISPLAY: display.name },
  });
  return stdout;
}

// Waits until the shell reports the window maximised (or restored); the window manager applies it later than asked.
export async function waitForMaximized(app: App, wanted: boolean, timeoutMs = 30_000): Promise<void> {
  await app.driver.wait(
    async () => {
      const answer = await app.invoke("plugin:window|is_maximized", { label: "main" });
      return answer.ok && answer.value === wanted;
    },
    timeoutMs,
    `the window did not become ${wanted ? "maximised" : "restored"}`,
  );
}
