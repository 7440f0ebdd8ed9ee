// What saving the server editor does: the typed password to the credential store (given at most
// three seconds), the record to the store, and its cloud row written in the background through
// the shared cloud writer, so a sync that runs before the row lands does not undo the edit.
import { invoke } from "../shell/bridge";
import { useAppStore } from "../shell/store";
import { saveToCloud } from "../cloud/cloudWrites";
import type { Server } from "./records";

export const KEYCHAIN_TIMEOUT_MS = 3000;

export function serverPasswordService(serverId: string): string {
  return `vintral.server.password.${serverId}`;
}

/** Stores the password; a failure or a host that does not answer in time only warns. */
export async function storeServerPassword(serverId: string, password: string): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error("keychain timeout")), KEYCHAIN_TIMEOUT_MS);
  });
  try {
    // The timer does not cancel the host command, which may still finish later.
    await Promise.race([
      invoke("keychain_save", { service: serverPasswordService(serverId), key: serverId, value: password }),
      timeout,
    ]);
  } catch (error) {
    console.warn("Keychain save failed:", error);
  } finally {
    clearTimeout(timer);
  }
}

export async function saveServer(record: Server, password: string | null, editing: boolean): Promise<void> {
  if (password !== null) await storeServerPassword(record.id, password);
  const store = useAppStore.getState();
  if (editing) store.updateServer(record);
  else store.addServer(record);
  // In the background: the dialog closes without waiting for the cloud.
  void saveToCloud({ kind: "server", server: record }, "Failed to sync server to cloud:");
}
