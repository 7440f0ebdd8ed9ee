// What saving the server editor does: the typed password to the credential store (given at most
// three seconds), the record to the store, and its cloud row written in the background through
// the shared cloud writer, so a sync that runs before the row lands does not undo the edit.
import { invoke } from "../shell/bridge";
import { useAppStore } from "../shell/store";
import { saveToCloud } from "../cloud/cloudWrites";
import type { Server } from "./records";
import { passwordToStore, recordFromForm, type ServerForm } from "./serverForm";

export const KEYCHAIN_TIMEOUT_MS = 3000;

export function serverPasswordService(serverId: string): string {
  return `vintral.server.password.${serverId}`;
}

function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * Stores the password; a failure or a host that does not answer in time does not stop the save.
 * Resolves with the store's failure text, or null once the password is stored.
 */
export async function storeServerPassword(serverId: string, password: string): Promise<string | null> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error("The credential store did not answer")), KEYCHAIN_TIMEOUT_MS);
  });
  try {
    // The timer does not cancel the host command, which may still finish later.
    await Promise.race([
      invoke("keychain_save", { service: serverPasswordService(serverId), key: serverId, value: password }),
      timeout,
    ]);
    return null;
  } catch (error) {
    console.warn("Keychain save failed:", error);
    return failureText(error);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * The record saving the editor's form gives: for an edit, the server as the store holds it now,
 * not as it was when the editor opened (another installation may have changed a field the form
 * does not show meanwhile), with the form's fields on top.
 */
export function recordToSave(form: ServerForm, editServer: Server | undefined, newId: () => string): Server {
  const current = editServer && useAppStore.getState().servers.find((server) => server.id === editServer.id);
  return recordFromForm(form, current ?? editServer, newId);
}

/** What a save did: the record saved, and the credential store's text when its password was not stored. */
export interface SavedServer {
  record: Server;
  passwordFailure: string | null;
}

/**
 * Saves the editor's form: the password first (the record's id is known before it is built), then
 * the record built at that moment from the store's current state, into the store and the cloud.
 */
export async function saveServer(form: ServerForm, editServer: Server | undefined, newId: () => string): Promise<SavedServer> {
  const id = editServer?.id ?? newId();
  const password = passwordToStore(form);
  const passwordFailure = password !== null ? await storeServerPassword(id, password) : null;
  const record = recordToSave(form, editServer, () => id);
  const store = useAppStore.getState();
  if (editServer) store.updateServer(record);
  else store.addServer(record);
  // In the background: the dialog closes without waiting for the cloud.
  void saveToCloud({ kind: "server", server: record }, "Failed to sync server to cloud:");
  return { record, passwordFailure };
}
