// About's way to the shell: the application, updater and process modules, each loaded on first use.
import type { AboutUpdater } from "./aboutUpdate";

export const shellUpdater: AboutUpdater = {
  async version() {
    const { getVersion } = await import("../platform/app");
    return getVersion();
  },
  async check() {
    const { check } = await import("../platform/updater");
    return check();
  },
  async relaunch() {
    const { relaunch } = await import("../platform/process");
    await relaunch();
  },
};
