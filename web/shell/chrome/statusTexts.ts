import type { SessionStatus, SyncStatus } from "../records";

/** "Connected", "Connecting", "Error"; "No Connection" when no session is active. */
export function sessionStatusText(status: SessionStatus | undefined): string {
  if (!status) return "No Connection";
  return status.charAt(0).toUpperCase() + status.slice(1);
}

const SYNC_TEXTS: Record<SyncStatus, string> = {
  idle: "Offline",
  syncing: "Syncing...",
  synced: "Synced",
  error: "Sync Error",
};

export function syncStatusText(status: SyncStatus): string {
  return SYNC_TEXTS[status];
}

/** "1 session", "2 sessions"; nothing when there is none. */
export function sessionCountText(count: number): string | null {
  if (count === 0) return null;
  return count === 1 ? "1 session" : `${count} sessions`;
}
