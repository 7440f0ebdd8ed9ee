// Guarded access to the web view's local storage. Storage can be unreachable (disabled profile,
// quota, privacy settings); preferences then fall back to their defaults and writes are dropped.

function storage(): Storage | null {
  try {
    return window.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The raw text stored under `key`, or null when absent or when storage cannot be read. */
export function readStoredText(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores `text` under `key`; returns false when the write failed. */
export function writeStoredText(key: string, text: string): boolean {
  try {
    const target = storage();
    if (!target) return false;
    target.setItem(key, text);
    return true;
  } catch {
    return false;
  }
}
