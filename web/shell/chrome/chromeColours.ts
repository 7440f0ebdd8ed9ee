import type { SessionStatus, SyncStatus } from "../records";

/** The dot on a tab: production red, staging amber, development blue, anything else faint. */
export function environmentColour(environment: string | undefined): string {
  switch (environment) {
    case "production":
      return "var(--red)";
    case "staging":
      return "var(--amber)";
    case "development":
      return "var(--blue)";
    default:
      return "var(--text-faint)";
  }
}

/** The status-bar dot; "disconnected" stands for no active session or a session without a status. */
export function sessionStatusColour(status: SessionStatus | "disconnected"): string {
  switch (status) {
    case "connected":
      return "var(--green)";
    case "connecting":
      return "var(--amber)";
    case "error":
      return "var(--red)";
    default:
      return "var(--text-faint)";
  }
}

export function syncStatusColour(status: SyncStatus): string {
  switch (status) {
    case "syncing":
      return "var(--amber)";
    case "synced":
      return "var(--green)";
    case "error":
      return "var(--red)";
    default:
      return "var(--text-faint)";
  }
}
