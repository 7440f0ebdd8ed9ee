// The one way screens write inventory changes to the cloud. Signed in, a write stays pending until
// the cloud takes it (see pendingWrites.ts), kept on disk meanwhile, and a failure shows in the sync
// status and the sync log as well as the console. Signed out (as the store shows it at the moment of
// writing) nothing is sent: there is no account to write to. Sample data is never sent.
import { isSampleRecordId } from "../inventory/sampleData";
import { useAppStore } from "../shell/store";
import {
  describeWrite,
  failureMessage,
  localPendingStorage,
  NOT_SIGNED_IN,
  PendingWrites,
  WRITE_DROPPED,
  type CloudWrite,
} from "./pendingWrites";
import { setCloudRefusals } from "./refusals";
import { deleteServer, upsertServer } from "./servers";
import { upsertGroup } from "./groups";

/** Local storage key of the changes the cloud has not taken yet, per account. */
export const PENDING_WRITES_KEY = "vintral.cloud.pending-writes";

/** Whether the store shows a user signed in right now, and the writes' account when they have one. */
export function storeShowsSignedIn(owner: string | null): boolean {
  const { isAuthenticated, userId } = useAppStore.getState();
  return isAuthenticated && (owner === null || userId === owner);
}

export const pendingWrites = new PendingWrites(
  { upsertServer, deleteServer, upsertGroup },
  { mayWrite: storeShowsSignedIn, storage: localPendingStorage(PENDING_WRITES_KEY), onRefusalsChange: setCloudRefusals },
);

export const errorMessage = failureMessage;

function isSampleWrite(write: CloudWrite): boolean {
  switch (write.kind) {
    case "server":
      return isSampleRecordId("server", write.server.id) && write.server.userId === undefined;
    case "server-delete":
      return isSampleRecordId("server", write.id);
    case "group":
      return isSampleRecordId("group", write.group.id) && write.group.userId === undefined;
  }
}

/**
 * Writes one record's change. `failureText` (e.g. "Failed to sync group move to cloud:") opens the
 * console line of a failure; null keeps the console quiet. Resolves with whether the write landed.
 */
export async function saveToCloud(write: CloudWrite, failureText: string | null): Promise<boolean> {
  const { isAuthenticated } = useAppStore.getState();
  if (!isAuthenticated) {
    if (failureText !== null) console.error(failureText, new Error(NOT_SIGNED_IN));
    return false;
  }
  if (isSampleWrite(write)) return false;
  const outcome = await pendingWrites.enqueue(write);
  if (outcome.landed) return true;
  if (outcome.error === WRITE_DROPPED) return false;
  if (failureText !== null) console.error(failureText, outcome.error);
  if (useAppStore.getState().isAuthenticated) {
    const store = useAppStore.getState();
    store.setSyncStatus("error");
    store.appendSyncLog(
      outcome.refused ? "Cloud refused a change" : "Cloud write failed",
      `${describeWrite(write)}: ${errorMessage(outcome.error)}`,
    );
  }
  return false;
}
