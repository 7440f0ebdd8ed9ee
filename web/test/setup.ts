// Runs before every unit test file: jsdom stubs, the fake host in place of the bridge,
// and a fresh store, local storage and document root for every test.
// Files that run in the node environment (no DOM) get only the fake host.
import "@testing-library/jest-dom/vitest";
import { afterEach, beforeEach, vi } from "vitest";
import { fakeHost } from "./fakeHost";

vi.mock("../shell/bridge", () => import("./fakeBridge"));

const hasDom = typeof window !== "undefined";

if (hasDom) {
  const [{ cleanup }, { installDomStubs, resetDomStubs }, { resetAppStore }, { setAuthResolution }] = await Promise.all([
    import("@testing-library/react"),
    import("./domStubs"),
    import("./store"),
    import("../cloud/authResolution"),
  ]);
  installDomStubs();

  beforeEach(() => {
    localStorage.clear();
    document.documentElement.removeAttribute("style");
    resetDomStubs();
    resetAppStore();
    setAuthResolution("unknown");
  });

  afterEach(() => {
    cleanup();
  });
}

beforeEach(() => {
  fakeHost.reset();
});
