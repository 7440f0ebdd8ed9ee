// Follows the cloud session: signed-in state in the store, and when full syncs run (session restore,
// sign-in, every minute, and shortly after a burst of realtime changes).
import { removeSampleData } from "../inventory/sampleData";
import { useAppStore } from "../shell/store";
import { setAuthResolution, useAuthResolution } from "./authResolution";
import type { CloudAuthEvent, CloudAuthSubscription, CloudSession } from "./session";

export const SYNC_INTERVAL_MS = 60_000;
export const REALTIME_DEBOUNCE_MS = 500;

export interface AuthSyncDeps {
  getSession(): Promise<CloudSession | null>;
  onAuthChange(handler: (event: CloudAuthEvent, session: CloudSession | null) => void): CloudAuthSubscription;
  /** Opens the realtime channel; the result closes it. */
  subscribeChanges(onChange: () => void): () => void;
  fullSync(): Promise<void>;
  /** Drops running and waiting syncs and the pending writes of the account that signs out. */
  forgetAccount(): void;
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
      closeChannel = deps.subscribeChanges(() => {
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

  const signedIn = (session: CloudSession) => {
    // Another account's syncs and writes must not land in this one's store or rows.
    if (userId !== null && userId !== session.user.id) deps.forgetAccount();
    // Sample data never reaches an account.
    if (userId === null) removeSampleData();
    userId = session.user.id;
    setAuthResolution("signed-in");
    const store = useAppStore.getState();
    store.setIsAuthenticated(true);
    store.setUserEmail(session.user.email ?? null);
    store.setUserId(session.user.id);
  };

  const signedOut = () => {
    userId = null;
    deps.forgetAccount();
    // Already known to be signed out: the lists hold nothing of an account, maybe the sample data.
    const alreadySignedOut = useAuthResolution.getState().resolution === "signed-out";
    const store = useAppStore.getState();
    store.setIsAuthenticated(false);
    store.setUserEmail(null);
    store.setUserId(null);
    if (!alreadySignedOut) {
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
      signedOut();
      return;
    }
    signedIn(session);
    if (event === "SIGNED_IN" || event === "INITIAL_SESSION") runSync();
    startBackground();
  });

  return () => {
    stopped = true;
    subscription.unsubscribe();
    stopBackground();
  };
}
