// Runs before every unit test file: jsdom stubs, the fake host in place of the bridge,
// and a fresh store, local storage and document root for every test.
import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach, vi } from "vitest";
import { installDomStubs, resetDomStubs } from "./domStubs";
import { fakeHost } from "./fakeHost";
import { resetAppStore } from "./store";

vi.mock("../shell/bridge", () => import("./fakeBridge"));

installDomStubs();

beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("style");
  fakeHost.reset();
  resetDomStubs();
  resetAppStore();
});

afterEach(() => {
  cleanup();
});
