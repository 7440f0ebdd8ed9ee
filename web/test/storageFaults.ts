import { vi } from "vitest";

/** Local storage that cannot be reached at all, as in a profile where storage is disabled. */
export function makeStorageUnreachable(): void {
  vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
    throw new DOMException("The operation is insecure.", "SecurityError");
  });
}

/** Local storage that reads but refuses every write, as when its quota is used up. */
export function makeStorageWritesFail(): void {
  vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
    throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
  });
}
