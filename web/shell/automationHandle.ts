import { useAppStore } from "./store";

declare global {
  interface Window {
    __VINTRAL_AUTOMATION__?: { store: typeof useAppStore };
  }
}

/**
 * Only while a WebDriver session controls the window: end-to-end tests reach the store to set up
 * servers as the inventory screens would. An ordinary run exposes nothing.
 */
export function exposeStoreToAutomation(): void {
  if (typeof navigator === "undefined" || navigator.webdriver !== true) return;
  Object.defineProperty(window, "__VINTRAL_AUTOMATION__", { value: Object.freeze({ store: useAppStore }) });
}
