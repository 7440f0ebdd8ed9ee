import type { AppWindow } from "../platform/window";

export type { AppWindow };

let handle: AppWindow | null = null;

/**
 * The application's own window, or null when the shell's window module cannot be reached.
 * The module is loaded on the first call and the handle kept; after a failure the next call tries again.
 */
export async function getAppWindow(): Promise<AppWindow | null> {
  if (handle) return handle;
  try {
    const { getCurrentWindow } = await import("../platform/window");
    handle ??= getCurrentWindow();
    return handle;
  } catch {
    return null;
  }
}
