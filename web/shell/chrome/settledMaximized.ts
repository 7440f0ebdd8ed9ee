import type { AppWindow } from "./appWindow";

const SETTLE_LIMIT_MS = 1000;
const SETTLE_STEP_MS = 40;

/**
 * Toggles maximise and gives the state the window then has. The window manager applies the toggle
 * after the command has answered, so the state is read until it moves away from the one before,
 * for at most a second.
 */
export async function toggleMaximizeSettled(appWindow: AppWindow): Promise<boolean> {
  const before = await appWindow.isMaximized().catch(() => null);
  await appWindow.toggleMaximize();
  const deadline = Date.now() + SETTLE_LIMIT_MS;
  let now = await appWindow.isMaximized();
  while (before !== null && now === before && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, SETTLE_STEP_MS));
    now = await appWindow.isMaximized();
  }
  return now;
}
