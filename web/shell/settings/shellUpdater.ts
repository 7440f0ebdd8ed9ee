// About's way to the shell: the application, updater and process modules, each loaded on first use.
import type { AboutUpdater } from "./aboutUpdate";

export const shellUpdater: AboutUpdater = {
  async version() {
    const { getVersion } = await import("../platform/app");
    return getVersion();
  },
  async check() {
    // Until the page-side updater wrapper exists the shell refuses update calls, as it does here.
    throw new Error("Updates are not available in this build");
  },
  async relaunch() {
    const { relaunch } = await import("../platform/process");
    await relaunch();
  },
};
