// What saving the server editor does: the typed password to the credential store (given at most
// three seconds), the record to the store, and its cloud row written in the background.
import { invoke } from "../shell/bridge";
import { useAppStore } from "../shell/store";
import { upsertServer } from "../cloud/servers";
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
  void upsertServer(record).catch((error: unknown) => {
    console.error("Failed to sync server to cloud:", error);
  });
}
