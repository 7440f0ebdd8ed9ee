// One pull-and-replace of the inventory, with the synced font and the device registration.
// Runs never overlap: a sync asked for while one runs is run once after it, however many ask.
// After a sign-out every result of a sync begun before it is dropped. Every step has a time limit,
// so a cloud that stops answering ends the sync in "error" and the next trigger starts afresh.
import type { Device, Server, ServerGroup } from "../inventory/records";
import { isFontId } from "../shell/fonts";
import { useAppStore } from "../shell/store";
import { errorMessage, pendingWrites } from "./cloudWrites";
import { fetchDevices, registerDevice } from "./devices";
import { fetchGroups } from "./groups";
import { describeWrite, type PendingWrites, type WriteFailure } from "./pendingWrites";
import { SYNC_STEP_TIMEOUT_MS, withTimeout } from "./requestLimits";
import { fetchServers } from "./servers";
import { fetchUserSettings, type UserSettings } from "./user-settings";

export interface SyncSources {
  fetchServers(): Promise<Server[]>;
  fetchGroups(): Promise<ServerGroup[]>;
  fetchUserSettings(): Promise<UserSettings | undefined>;
  registerDevice(): Promise<void>;
  fetchDevices(): Promise<Device[]>;
  pending: PendingWrites;
}

export interface SyncOptions {
  /** Time limit of each step (the pending writes have their own). */
  stepTimeoutMs?: number;
}

export interface SyncRunner {
  fullSync(): Promise<void>;
  /** Drops the results of the running sync and any sync waiting for it (at sign-out). */
  cancel(): void;
}

interface Deferred {
  promise: Promise<void>;
  resolve(): void;
  reject(error: unknown): void;
}

function deferred(): Deferred {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export function createSyncRunner(sources: SyncSources, options: SyncOptions = {}): SyncRunner {
  const stepTimeoutMs = options.stepTimeoutMs ?? SYNC_STEP_TIMEOUT_MS;
  let epoch = 0;
  let running: Promise<void> | null = null;
  let queued: Deferred | null = null;

  function start(): Promise<void> {
    const runEpoch = epoch;
    const run = syncOnce(sources, () => epoch === runEpoch, stepTimeoutMs);
    running = run;
    const next = () => {
      if (epoch !== runEpoch) return;
      running = null;
      const waiting = queued;
      queued = null;
      if (waiting) start().then(waiting.resolve, waiting.reject);
    };
    run.then(next, next);
    return run;
  }

  return {
    fullSync() {
      if (!running) return start();
      queued ??= deferred();
      return queued.promise;
    },
    cancel() {
      epoch += 1;
      running = null;
      queued?.resolve();
      queued = null;
    },
  };
}

/** The sync's error for local changes that did not reach the cloud; refusals name their records. */
function writeFailureError(failures: WriteFailure[]): Error {
  const refused = failures.filter((failure) => failure.refused);
  if (refused.length > 0) {
    const named = refused.map((failure) => `${describeWrite(failure.write)}: ${errorMessage(failure.error)}`);
    return new Error(`Cloud refused ${named.join("; ")}`);
  }
  return new Error(`Cloud write failed: ${errorMessage(failures[0]!.error)}`);
}

async function syncOnce(sources: SyncSources, live: () => boolean, stepTimeoutMs: number): Promise<void> {
  const store = () => useAppStore.getState();
  const step = <T,>(work: Promise<T>, what: string) => withTimeout(work, stepTimeoutMs, what);
  store().setSyncStatus("syncing");

  let writeFailures: WriteFailure[];
  sources.pending.beginPull();
  try {
    writeFailures = await sources.pending.flush();
    if (!live()) return;
    let servers: Server[];
    let groups: ServerGroup[];
    try {
      [servers, groups] = await step(
        Promise.all([sources.fetchServers(), sources.fetchGroups()]),
        "the read of servers and groups",
      );
    } catch (error) {
      if (!live()) return;
      store().setSyncStatus("error");
      throw error;
    }
    if (!live()) return;
    // Local changes the cloud has not taken yet (or took after the read) stay on top of what was read.
    store().setServers(sources.pending.overlayServers(servers));
    store().setGroups(sources.pending.overlayGroups(groups));
    writeFailures = sources.pending.failures();
    store().setSyncStatus(writeFailures.length === 0 ? "synced" : "error");
    store().setLastSyncDate(new Date());
  } finally {
    sources.pending.endPull();
  }

  try {
    const font = (await step(sources.fetchUserSettings(), "the read of the settings"))?.uiFont;
    if (live() && isFontId(font)) store().setFontID(font);
  } catch (error) {
    console.warn("Failed to load synced UI font:", error);
  }

  try {
    await step(sources.registerDevice(), "the device registration");
    const devices = await step(sources.fetchDevices(), "the read of the devices");
    if (live()) store().setConnectedDevices(devices);
  } catch (error) {
    console.warn("Device sync failed:", error);
  }

  if (live() && writeFailures.length > 0) throw writeFailureError(writeFailures);
}

const runner = createSyncRunner({
  fetchServers,
  fetchGroups,
  fetchUserSettings,
  registerDevice,
  fetchDevices,
  pending: pendingWrites,
});

/** Pulls the signed-in user's servers and groups into the store, then the font and the devices. */
export const fullSync = (): Promise<void> => runner.fullSync();
export const cancelSyncs = (): void => runner.cancel();
