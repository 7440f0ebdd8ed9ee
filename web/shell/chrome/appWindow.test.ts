import { describe, expect, it, vi } from "vitest";

describe("getAppWindow", () => {
  it("gives null while the window module fails, then keeps the first handle it gets", async () => {
    const getCurrentWindow = vi
      .fn()
      .mockImplementationOnce(() => {
        throw new Error("no shell");
      })
      .mockImplementation(() => ({ label: "main" }));
    vi.resetModules();
    vi.doMock("../platform/window", () => ({ getCurrentWindow }));
    const { getAppWindow } = await import("./appWindow");

    await expect(getAppWindow()).resolves.toBeNull();
    const handle = await getAppWindow();
    expect(handle).toEqual({ label: "main" });
    await expect(getAppWindow()).resolves.toBe(handle);
    expect(getCurrentWindow).toHaveBeenCalledTimes(2);
    vi.doUnmock("../platform/window");
  });
});
