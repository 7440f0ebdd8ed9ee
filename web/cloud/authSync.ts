// Follows the cloud session: signed-in state in the store, and when full syncs run (session restore,
// sign-in, every minute, and shortly after a burst of realtime changes).
import { removeSampleData } from "../inventory/sampleData";
import { useAppStore } from "../shell/store";
import { setAuthResolution } from "./authResolution";
import type { InventoryChange } from "./realtime";
import type { CloudAuthEvent, CloudAuthSubscription, CloudSession } from "./session";

export const SYNC_INTERVAL_MS = 60_000;
export const REALTIME_DEBOUNCE_MS = 500;

export interface AuthSyncDeps {
  getSession(): Promise<CloudSession | null>;
  onAuthChange(handler: (event: CloudAuthEvent, session: CloudSession | null) => void): CloudAuthSubscription;
  /**
   * Opens the realtime channel; the result closes it. `onChange` gets each change, or nothing when
   * changes may have been missed (the channel joined again after losing the cloud).
   */
  subscribeChanges(onChange: (change?: InventoryChange) => void): () => void;
  fullSync(): Promise<void>;
  /** Makes `userId` the account whose changes go to the cloud (loading its changes kept on disk). */
  attachAccount(userId: string): void;
  /**
   * Drops running and waiting syncs and the pending writes in memory; with `discardStored` (an
   * explicit sign-out) also the account's pending writes kept on disk.
   */
  forgetAccount(discardStored: boolean): void;
}

/**
 * Whether a realtime change can concern this store. The cloud sends every deletion of a table to
 * every subscriber, whoever owned the row, so a deletion counts only when it names a record shown here.
 */
export function changeConcernsStore(change: InventoryChange | undefined): boolean {
  if (!change) return true;
  const { servers, groups, userId } = useAppStore.getState();
  if (change.type === "DELETE") {
    if (change.id === undefined) return false;
    const records: ReadonlyArray<{ id: string }> = change.table === "servers" ? servers : groups;
    return records.some((record) => record.id === change.id);
  }
  return change.userId === undefined || change.userId === userId;
}

/** Starts following the session; the result stops everything it started. */
export function startAuthSync(deps: AuthSyncDeps): () => void {
  let interval: ReturnType<typeof setInterval> | null = null;
  let debounce: ReturnType<typeof setTimeout> | null = null;
  let closeChannel: (() => void) | null = null;
  let userId: string | null = null;
  let stopped = false;

  const runSync = () => {
    deps.fullSync().catch((error: unknown) => console.error(error));
  };

  const guardedSync = async () => {
    const session = await deps.getSession();
    if (session && !stopped) runSync();
  };

  const startBackground = () => {
    if (interval === null) interval = setInterval(() => void guardedSync(), SYNC_INTERVAL_MS);
    if (closeChannel === null) {
      closeChannel = deps.subscribeChanges((change) => {
        if (!changeConcernsStore(change)) return;
        if (debounce !== null) clearTimeout(debounce);
        debounce = setTimeout(() => {
          debounce = null;
          void guardedSync();
        }, REALTIME_DEBOUNCE_MS);
      });
    }
  };

  const stopBackground = () => {
    if (interval !== null) clearInterval(interval);
    if (debounce !== null) clearTimeout(debounce);
    closeChannel?.();
    interval = null;
    debounce = null;
    closeChannel = null;
  };

  /** Puts the session's account in the store; true when it was not signed in until now. */
  const signedIn = (session: CloudSession): boolean => {
    const previous = userId;
    // Another account's syncs and writes must not land in this one's store or rows.
    if (previous !== null && previous !== session.user.id) deps.forgetAccount(false);
    // Sample data never reaches an account.
    if (previous === null) removeSampleData();
    userId = session.user.id;
    deps.attachAccount(session.user.id);
    setAuthResolution("signed-in");
    const store = useAppStore.getState();
    store.setIsAuthenticated(true);
    store.setUserEmail(session.user.email ?? null);
    store.setUserId(session.user.id);
    return previous !== session.user.id;
  };

  const signedOut = (event: CloudAuthEvent) => {
    // Only an account's records are cleared: before any sign-in this start the lists hold the
    // sample data or what the user added meanwhile, and those stay.
    const wasSignedIn = userId !== null;
    userId = null;
    // Changes not yet in the cloud are kept on disk unless the user signed out: a session lost to
    // a failed refresh (offline at start) comes back, and its changes must still land then.
    deps.forgetAccount(event === "SIGNED_OUT");
    const store = useAppStore.getState();
    store.setIsAuthenticated(false);
    store.setUserEmail(null);
    store.setUserId(null);
    if (wasSignedIn) {
      store.setServers([]);
      store.setGroups([]);
    }
    store.setSyncStatus("idle");
    stopBackground();
    // Last: whoever waits for a known sign-out (the sample data) sees the cleared store.
    setAuthResolution("signed-out");
  };

  void deps.getSession().then((session) => {
    if (stopped) return;
    if (!session) {
      if (userId === null) setAuthResolution("signed-out");
      return;
    }
    signedIn(session);
    runSync();
    startBackground();
  });

  const subscription = deps.onAuthChange((event, session) => {
    if (stopped) return;
    if (!session) {
      signedOut(event);
      return;
    }
    // A sign-in may arrive as a token refresh (offline at start, then the network returns): it pulls
    // at once like any other. A refresh while already signed in syncs nothing.
    const fresh = signedIn(session);
    if (event === "SIGNED_IN" || event === "INITIAL_SESSION" || fresh) runSync();
    startBackground();
  });

  return () => {
    stopped = true;
    subscription.unsubscribe();
    stopBackground();
  };
}
