// Runs before every unit test file: jsdom stubs, the fake host in place of the bridge,
// and a fresh store, local storage and document root for every test.
// Files that run in the node environment (no DOM) get only the fake host.
import "@testing-library/jest-dom/vitest";
import { afterEach, beforeEach, vi } from "vitest";
import { fakeHost } from "./fakeHost";

vi.mock("../shell/bridge", () => import("./fakeBridge"));

const hasDom = typeof window !== "undefined";

if (hasDom) {
  const [{ cleanup }, { installDomStubs, resetDomStubs }, { resetAppStore }] = await Promise.all([
    import("@testing-library/react"),
    import("./domStubs"),
    import("./store"),
  ]);
  installDomStubs();

  beforeEach(() => {
    localStorage.clear();
    document.documentElement.removeAttribute("style");
    resetDomStubs();
    resetAppStore();
  });

  afterEach(() => {
    cleanup();
  });
}

beforeEach(() => {
  fakeHost.reset();
});
