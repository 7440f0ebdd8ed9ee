import { describe, expect, it } from "vitest";
import { fakeHost } from "../../test/fakeHost";

describe("shell platform modules", () => {
  it("send the window commands for the main window", async () => {
    const { getCurrentWindow } = await import("./window");
    fakeHost.answer("plugin:window|is_maximized", true);
    for (const cmd of ["minimize", "toggle_maximize", "close"]) fakeHost.answer(`plugin:window|${cmd}`, null);

    const appWindow = getCurrentWindow();
    await appWindow.minimize();
    await appWindow.toggleMaximize();
    await expect(appWindow.isMaximized()).resolves.toBe(true);
    await appWindow.close();

    expect(fakeHost.calls).toEqual(
      ["minimize", "toggle_maximize", "is_maximized", "close"].map((cmd) => ({ cmd: `plugin:window|${cmd}`, args: { label: "main" } })),
    );
  });

  it("query the version and restart or exit the process", async () => {
    const { getVersion } = await import("./app");
    const { relaunch, exit } = await import("./process");
    fakeHost.answer("plugin:app|version", "1.0.36").answer("plugin:process|restart", null).answer("plugin:process|exit", null);

    await expect(getVersion()).resolves.toBe("1.0.36");
    await relaunch();
    await exit(3);
    expect(fakeHost.calls.slice(1)).toEqual([
      { cmd: "plugin:process|restart", args: {} },
      { cmd: "plugin:process|exit", args: { code: 3 } },
    ]);
  });
});
