import { useLocalStorage } from "../useLocalStorage";

/** `useLocalStorage` over one entry of the preference tables. */
export function usePreference<T>(preference: { key: string; initial: T }): [T, (value: T) => void] {
  return useLocalStorage<T>(preference.key, preference.initial);
}
