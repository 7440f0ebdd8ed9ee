// What the Cloud page does to the account as a whole: sign out here, export, clear, delete.
import { invoke } from "../shell/bridge";
import { useAppStore } from "../shell/store";
import { cloudClient } from "./client";
import { PENDING_WRITES_KEY } from "./cloudWrites";
import { DEVICE_ID_KEY } from "./devices";
import { requireUserId } from "./session";

/**
 * Ends this installation's session only; other installations stay signed in. A failure is thrown
 * and the session kept, so the page never shows signed out while the service still holds the session.
 */
export async function signOutThisInstallation(): Promise<void> {
  const { error } = await cloudClient.auth.signOut({ scope: "local" });
  if (error) throw error;
  const store = useAppStore.getState();
  store.setIsAuthenticated(false);
  store.setUserEmail(null);
}

/** Every column of the signed-in user's server rows, as the service returns them. */
export async function fetchExportRows(): Promise<Record<string, unknown>[]> {
  const userId = await requireUserId();
  const { data, error } = await cloudClient.from("servers").select("*").eq("user_id", userId);
  if (error) throw error;
  return data as Record<string, unknown>[];
}

export const EXPORT_FILE_NAME = "vintral-export.json";

/** Offers the user's server rows as a JSON download. */
export async function exportUserData(): Promise<void> {
  const rows = await fetchExportRows();
  const url = URL.createObjectURL(new Blob([JSON.stringify(rows, null, 2)], { type: "application/json" }));
  try {
    const link = document.createElement("a");
    link.href = url;
    link.download = EXPORT_FILE_NAME;
    link.click();
  } finally {
    URL.revokeObjectURL(url);
  }
  useAppStore.getState().appendSyncLog("Exported data");
}

/**
 * Empties this origin's local storage except the device id, so this installation stays one device,
 * and the changes the cloud has not taken yet, so clearing never loses the user's edits.
 */
export function clearLocalCache(storage: Storage = localStorage): void {
  const kept = [DEVICE_ID_KEY, PENDING_WRITES_KEY].flatMap((key) => {
    const value = storage.getItem(key);
    return value === null ? [] : [[key, value] as const];
  });
  storage.clear();
  for (const [key, value] of kept) storage.setItem(key, value);
}

export interface DeleteAccountSteps {
  /** Ids of the user's servers, whose stored passwords go too. */
  serverIds(): Promise<string[]>;
  /** Removes the account and every row of it in one step on the service's side. */
  deleteAccountRows(): Promise<void>;
  deleteStoredPassword(serverId: string): Promise<void>;
  signOut(): Promise<void>;
  reload(): void;
}

/**
 * Deletes the account, each step awaited and the first failure stopping the rest. The service
 * removes the account and all its rows in one transaction, so a failure there leaves everything;
 * the passwords go only once the account is gone, so a failure never leaves an account without them.
 */
export async function deleteAccount(steps: DeleteAccountSteps = cloudDeleteSteps): Promise<void> {
  const ids = await steps.serverIds();
  await steps.deleteAccountRows();
  for (const id of ids) await steps.deleteStoredPassword(id);
  await steps.signOut();
  steps.reload();
}

const NO_ENTRY = "No matching entry found";

export const cloudDeleteSteps: DeleteAccountSteps = {
  async serverIds() {
    const userId = await requireUserId();
    const { data, error } = await cloudClient.from("servers").select("id").eq("user_id", userId);
    if (error) throw error;
    // Servers made here but not yet written to the cloud have stored passwords too.
    const ids = new Set([...(data as { id: string }[]).map((row) => row.id), ...useAppStore.getState().servers.map((s) => s.id)]);
    return [...ids];
  },
  async deleteAccountRows() {
    const { error } = await cloudClient.rpc("delete_user");
    if (error) throw error;
  },
  async deleteStoredPassword(serverId) {
    try {
      await invoke("keychain_delete", { service: `vintral.server.password.${serverId}`, key: serverId });
    } catch (error) {
      // A server without a stored password has nothing to delete.
      if (typeof error === "string" && error.includes(NO_ENTRY)) return;
      throw error instanceof Error ? error : new Error(String(error));
    }
  },
  async signOut() {
    const { error } = await cloudClient.auth.signOut({ scope: "local" });
    if (error) throw error;
  },
  reload() {
    window.location.reload();
  },
};
