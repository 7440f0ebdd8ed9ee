// Local changes on their way to the cloud. Each record has at most one write in flight; a newer
// change of the same record waits and replaces any older one still waiting, so the cloud ends with
// the latest local state. Until a write lands, the pulled lists are shown with it applied on top,
// so a full sync never wipes a change the cloud has not taken yet.
//
// A write that fails for a passing reason (network, time limit, session) stays pending and is tried
// again at the start of the next full sync. A write the cloud refuses for the record's content is
// not sent again until the record changes: it stays on screen, marked, and every sync reports it.
// Pending writes are kept on disk for their account, so a change made offline survives a restart.
import type { Server, ServerGroup } from "../inventory/records";
import { isRefusedByCloud } from "./requestError";
import { withTimeout } from "./requestLimits";

export type CloudWrite =
  | { kind: "server"; server: Server }
  | { kind: "server-delete"; id: string }
  | { kind: "group"; group: ServerGroup };

export interface CloudWriter {
  upsertServer(server: Server): Promise<void>;
  deleteServer(id: string): Promise<void>;
  upsertGroup(group: ServerGroup): Promise<void>;
}

/** One pending write as kept on disk: the change, and the cloud's reason when it refused it. */
export interface StoredWrite {
  write: CloudWrite;
  refused?: string;
}

/** Where the pending writes of each account are kept between starts. */
export interface PendingStorage {
  load(userId: string): StoredWrite[];
  save(userId: string, writes: StoredWrite[]): void;
}

/** A write the cloud refused, as the screens show it. */
export interface Refusal {
  kind: "server" | "group";
  id: string;
  name: string;
  reason: string;
}

export interface PendingWritesOptions {
  /** Asked right before every send: may a write of this account go out now? */
  mayWrite?(owner: string | null): boolean;
  storage?: PendingStorage;
  /** How long one write may take before it counts as failed (and is tried again later). */
  writeTimeoutMs?: number;
  onRefusalsChange?(refusals: Refusal[]): void;
}

/** The outcome of writes forgotten at sign-out; nothing to report. */
export const WRITE_DROPPED = new Error("Dropped at sign-out");

export const NOT_SIGNED_IN = "Not authenticated";

/** How long a sync waits for writes still in flight before it pulls anyway. */
export const FLUSH_WAIT_MS = 10_000;

export const WRITE_TIMEOUT_MS = 20_000;

export type WriteOutcome = { landed: true } | { landed: false; error: unknown; refused?: boolean };

/** A write that has not reached the cloud: why, and whether the cloud refused it. */
export interface WriteFailure {
  write: CloudWrite;
  error: unknown;
  refused: boolean;
}

interface Waiter {
  version: number;
  settle(outcome: WriteOutcome): void;
}

interface Slot {
  write: CloudWrite;
  /** Bumped by every local change of the record. */
  version: number;
  /** The last version the cloud accepted. */
  landedVersion: number;
  error: unknown;
  failed: boolean;
  /** The cloud refused this version for its content: not sent again until the record changes. */
  refused: boolean;
  running: Promise<void> | null;
  waiters: Waiter[];
}

function keyOf(write: CloudWrite): string {
  switch (write.kind) {
    case "server":
      return `server:${write.server.id}`;
    case "server-delete":
      return `server:${write.id}`;
    case "group":
      return `group:${write.group.id}`;
  }
}

function perform(writer: CloudWriter, write: CloudWrite): Promise<void> {
  switch (write.kind) {
    case "server":
      return writer.upsertServer(write.server);
    case "server-delete":
      return writer.deleteServer(write.id);
    case "group":
      return writer.upsertGroup(write.group);
  }
}

export function describeWrite(write: CloudWrite): string {
  switch (write.kind) {
    case "server":
      return `server "${write.server.name}"`;
    case "server-delete":
      return "server deletion";
    case "group":
      return `group "${write.group.name}"`;
  }
}

export function failureMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null && "message" in error) return String(error.message);
  return String(error);
}

function refusalOf(write: CloudWrite, reason: string): Refusal {
  switch (write.kind) {
    case "server":
      return { kind: "server", id: write.server.id, name: write.server.name, reason };
    case "server-delete":
      return { kind: "server", id: write.id, name: write.id, reason };
    case "group":
      return { kind: "group", id: write.group.id, name: write.group.name, reason };
  }
}

function isCloudWrite(value: unknown): value is CloudWrite {
  if (typeof value !== "object" || value === null || !("kind" in value)) return false;
  const write = value as Record<string, unknown>;
  const hasId = (record: unknown) =>
    typeof record === "object" && record !== null && typeof (record as { id?: unknown }).id === "string";
  switch (write.kind) {
    case "server":
      return hasId(write.server);
    case "server-delete":
      return typeof write.id === "string";
    case "group":
      return hasId(write.group);
    default:
      return false;
  }
}

/** Keeps each account's pending writes under one local-storage key; unreadable contents count as none. */
export function localPendingStorage(key: string, storage: () => Storage = () => localStorage): PendingStorage {
  const readAll = (): Record<string, unknown> => {
    try {
      const parsed: unknown = JSON.parse(storage().getItem(key) ?? "{}");
      return typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
    } catch {
      return {};
    }
  };
  return {
    load(userId) {
      const entries = readAll()[userId];
      if (!Array.isArray(entries)) return [];
      return entries.flatMap((entry: unknown): StoredWrite[] => {
        if (typeof entry !== "object" || entry === null) return [];
        const { write, refused } = entry as { write?: unknown; refused?: unknown };
        if (!isCloudWrite(write)) return [];
        return typeof refused === "string" ? [{ write, refused }] : [{ write }];
      });
    },
    save(userId, writes) {
      const all = readAll();
      if (writes.length === 0) delete all[userId];
      else all[userId] = writes;
      try {
        if (Object.keys(all).length === 0) storage().removeItem(key);
        else storage().setItem(key, JSON.stringify(all));
      } catch (error) {
        console.warn("Failed to keep pending cloud changes:", error);
      }
    },
  };
}

export class PendingWrites {
  private slots = new Map<string, Slot>();
  /** Writes that landed while a pull was under way: the pull may have read before them. */
  private landedDuringPull: Map<string, CloudWrite> | null = null;
  /** The account whose writes these are; null when nobody is signed in. */
  private owner: string | null = null;
  private lastRefusals = "[]";

  constructor(
    private readonly writer: CloudWriter,
    private readonly options: PendingWritesOptions = {},
  ) {}

  /**
   * Takes over the writes of `userId`: those in memory of another account are dropped, and the
   * ones kept on disk for this account are loaded. They go out at the next flush.
   */
  attach(userId: string): void {
    if (this.owner === userId) return;
    this.dropAll();
    this.owner = userId;
    for (const { write, refused } of this.options.storage?.load(userId) ?? []) {
      const failed = refused !== undefined;
      this.slots.set(keyOf(write), {
        write,
        version: 1,
        landedVersion: 0,
        error: failed ? new Error(refused) : undefined,
        failed,
        refused: failed,
        running: null,
        waiters: [],
      });
    }
    this.changed();
  }

  /**
   * Forgets every pending write, as when nobody is signed in any more. With `discardStored` (an
   * explicit sign-out) the account's writes on disk go too; otherwise they wait for its next sign-in.
   */
  detach(discardStored: boolean): void {
    const owner = this.owner;
    this.dropAll();
    if (discardStored && owner !== null) this.options.storage?.save(owner, []);
    this.owner = null;
    this.publishRefusals();
  }

  /** Sends `write` and keeps it pending until the cloud takes it. Resolves with this change's outcome. */
  enqueue(write: CloudWrite): Promise<WriteOutcome> {
    const key = keyOf(write);
    const slot: Slot = this.slots.get(key) ?? {
      write,
      version: 0,
      landedVersion: 0,
      error: undefined,
      failed: false,
      refused: false,
      running: null,
      waiters: [],
    };
    this.slots.set(key, slot);
    slot.write = write;
    slot.version += 1;
    slot.failed = false;
    slot.refused = false;
    const outcome = new Promise<WriteOutcome>((settle) => slot.waiters.push({ version: slot.version, settle }));
    this.changed();
    if (!slot.running) this.run(key, slot);
    return outcome;
  }

  /**
   * Tries every write that failed for a passing reason again and waits for every write in flight.
   * Refused writes are not sent again. Resolves with the failures left.
   */
  async flush(): Promise<WriteFailure[]> {
    for (const [key, slot] of this.slots) {
      if (!slot.running && !slot.refused && slot.landedVersion < slot.version) {
        slot.failed = false;
        this.run(key, slot);
      }
    }
    // A write that hangs must not hold up every later sync; it stays pending and shows over the pull.
    let timer: ReturnType<typeof setTimeout> | undefined;
    const giveUp = new Promise<void>((resolve) => (timer = setTimeout(resolve, FLUSH_WAIT_MS)));
    await Promise.race([Promise.all([...this.slots.values()].map((slot) => slot.running)), giveUp]);
    clearTimeout(timer);
    return this.failures();
  }

  failures(): WriteFailure[] {
    return [...this.slots.values()]
      .filter((slot) => slot.failed)
      .map((slot) => ({ write: slot.write, error: slot.error, refused: slot.refused }));
  }

  refusals(): Refusal[] {
    return [...this.slots.values()]
      .filter((slot) => slot.refused)
      .map((slot) => refusalOf(slot.write, failureMessage(slot.error)));
  }

  get size(): number {
    return this.slots.size;
  }

  /** Forgets every pending write in memory and on disk, as at sign-out. */
  clear(): void {
    this.detach(true);
  }

  beginPull(): void {
    this.landedDuringPull = new Map();
  }

  endPull(): void {
    this.landedDuringPull = null;
  }

  /** The pulled servers with every local server change that the pull may not contain applied on top. */
  overlayServers(pulled: Server[]): Server[] {
    let servers = pulled;
    for (const write of this.overlayWrites()) {
      if (write.kind === "server") servers = upsertById(servers, write.server);
      else if (write.kind === "server-delete") servers = servers.filter((server) => server.id !== write.id);
    }
    return servers;
  }

  overlayGroups(pulled: ServerGroup[]): ServerGroup[] {
    let groups = pulled;
    for (const write of this.overlayWrites()) {
      if (write.kind === "group") groups = upsertById(groups, write.group);
    }
    return groups;
  }

  private overlayWrites(): CloudWrite[] {
    const writes = new Map(this.landedDuringPull ?? []);
    for (const [key, slot] of this.slots) writes.set(key, slot.write);
    return [...writes.values()];
  }

  private dropAll(): void {
    const slots = [...this.slots.values()];
    this.slots = new Map();
    for (const slot of slots) this.settle(slot, Number.POSITIVE_INFINITY, { landed: false, error: WRITE_DROPPED });
  }

  private run(key: string, slot: Slot): void {
    slot.running = this.pump(key, slot);
  }

  private send(write: CloudWrite): Promise<void> {
    // Checked at the moment of sending: a write never goes out for an account that is not the
    // one signed in, even when the client library could still find a session.
    if (this.options.mayWrite && !this.options.mayWrite(this.owner)) {
      return Promise.reject(new Error(NOT_SIGNED_IN));
    }
    return withTimeout(perform(this.writer, write), this.options.writeTimeoutMs ?? WRITE_TIMEOUT_MS, `the write of ${describeWrite(write)}`);
  }

  private async pump(key: string, slot: Slot): Promise<void> {
    while (slot.landedVersion < slot.version) {
      const { version, write } = slot;
      try {
        await this.send(write);
      } catch (error) {
        slot.running = null;
        if (this.slots.get(key) !== slot) return;
        if (slot.version !== version) {
          // Changed meanwhile: the newer version goes out now.
          slot.running = this.pump(key, slot);
          return;
        }
        const refused = isRefusedByCloud(error);
        slot.failed = true;
        slot.refused = refused;
        slot.error = error;
        this.changed();
        this.settle(slot, slot.version, refused ? { landed: false, error, refused } : { landed: false, error });
        return;
      }
      if (this.slots.get(key) !== slot) {
        slot.running = null;
        return;
      }
      slot.landedVersion = version;
      this.landedDuringPull?.set(key, write);
      this.settle(slot, version, { landed: true });
    }
    // Cleared here rather than in a later callback, so a change queued right after sees no pump.
    slot.running = null;
    this.slots.delete(key);
    this.changed();
  }

  private settle(slot: Slot, upTo: number, outcome: WriteOutcome): void {
    const due = slot.waiters.filter((waiter) => waiter.version <= upTo);
    slot.waiters = slot.waiters.filter((waiter) => waiter.version > upTo);
    for (const waiter of due) waiter.settle(outcome);
  }

  /** Keeps the disk copy and the screens' marks in step with the slots. */
  private changed(): void {
    if (this.owner !== null && this.options.storage) {
      const writes = [...this.slots.values()].map((slot): StoredWrite =>
        slot.refused ? { write: slot.write, refused: failureMessage(slot.error) } : { write: slot.write },
      );
      this.options.storage.save(this.owner, writes);
    }
    this.publishRefusals();
  }

  private publishRefusals(): void {
    const refusals = this.refusals();
    const text = JSON.stringify(refusals);
    if (text === this.lastRefusals) return;
    this.lastRefusals = text;
    this.options.onRefusalsChange?.(refusals);
  }
}

function upsertById<T extends { id: string }>(list: T[], record: T): T[] {
  return list.some((item) => item.id === record.id)
    ? list.map((item) => (item.id === record.id ? record : item))
    : [...list, record];
}
