// The one way screens write inventory changes to the cloud. Signed in, a write stays pending until
// the cloud takes it (see pendingWrites.ts) and a failure shows in the sync status and the sync log
// as well as the console. Signed out there is no account to keep it for: the write is tried once.
import { useAppStore } from "../shell/store";
import { PendingWrites, WRITE_DROPPED, type CloudWrite } from "./pendingWrites";
import { deleteServer, upsertServer } from "./servers";
import { upsertGroup } from "./groups";

const writer = { upsertServer, deleteServer, upsertGroup };

export const pendingWrites = new PendingWrites(writer);

export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null && "message" in error) return String(error.message);
  return String(error);
}

/**
 * Writes one record's change. `failureText` (e.g. "Failed to sync group move to cloud:") opens the
 * console line of a failure; null keeps the console quiet. Resolves with whether the write landed.
 */
export async function saveToCloud(write: CloudWrite, failureText: string | null): Promise<boolean> {
  if (!useAppStore.getState().isAuthenticated) {
    try {
      await performOnce(write);
      return true;
    } catch (error) {
      if (failureText !== null) console.error(failureText, error);
      return false;
    }
  }
  const outcome = await pendingWrites.enqueue(write);
  if (outcome.landed) return true;
  if (outcome.error === WRITE_DROPPED) return false;
  if (failureText !== null) console.error(failureText, outcome.error);
  if (useAppStore.getState().isAuthenticated) {
    const store = useAppStore.getState();
    store.setSyncStatus("error");
    store.appendSyncLog("Cloud write failed", `${describe(write)}: ${errorMessage(outcome.error)}`);
  }
  return false;
}

function performOnce(write: CloudWrite): Promise<void> {
  switch (write.kind) {
    case "server":
      return writer.upsertServer(write.server);
    case "server-delete":
      return writer.deleteServer(write.id);
    case "group":
      return writer.upsertGroup(write.group);
  }
}

function describe(write: CloudWrite): string {
  switch (write.kind) {
    case "server":
      return `server "${write.server.name}"`;
    case "server-delete":
      return "server deletion";
    case "group":
      return `group "${write.group.name}"`;
  }
}
