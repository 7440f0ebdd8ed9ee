import { useCallback, useEffect, useState } from "react";
import { readStoredText, writeStoredText } from "./preferenceStorage";

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

/** The JSON value stored under `key`; the default when it is missing, unparsable or unreadable. */
export function readJsonPreference<T>(key: string, defaultValue: T): T {
  const text = readStoredText(key);
  if (text === null) return defaultValue;
  const parsed = parseJson(text);
  return parsed.ok ? (parsed.value as T) : defaultValue;
}

/**
 * One per-machine preference kept as JSON in local storage.
 * The value is read once, on mount. The setter takes a plain value, updates the caller at once and
 * writes through; a failed write leaves the in-memory value. Changes made by other windows of the
 * origin arrive as storage notifications; another caller in this window sees a write only when it
 * mounts again.
 */
export function useLocalStorage<T>(key: string, defaultValue: T): [T, (value: T) => void] {
  const [value, setValue] = useState<T>(() => readJsonPreference(key, defaultValue));

  const store = useCallback(
    (next: T) => {
      setValue(next);
      writeStoredText(key, JSON.stringify(next));
    },
    [key],
  );

  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key !== key || event.newValue === null) return;
      const parsed = parseJson(event.newValue);
      if (parsed.ok) setValue(parsed.value as T);
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, [key]);

  return [value, store];
}
