import { useAppStore, type AppData } from "./store";

export const DEFAULT_TITLE = "Vintral";

/** The active session's server name as the session was opened, else the product name. */
export function selectWindowTitle(state: Pick<AppData, "sessions" | "activeSessionId">): string {
  const active = state.sessions.find((session) => session.id === state.activeSessionId);
  return active?.server.name ?? DEFAULT_TITLE;
}

export function useWindowTitle(): string {
  return useAppStore(selectWindowTitle);
}
