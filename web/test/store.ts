import { initialAppData, useAppStore, type AppData } from "../shell/store";

/** Puts the store back to its start values (theme and font from local storage), plus `overrides`. */
export function resetAppStore(overrides: Partial<AppData> = {}): void {
  useAppStore.setState({ ...initialAppData(), ...overrides });
}
