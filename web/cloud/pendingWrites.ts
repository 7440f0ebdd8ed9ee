// Local changes on their way to the cloud. Each record has at most one write in flight; a newer
// change of the same record waits and replaces any older one still waiting, so the cloud ends with
// the latest local state. Until a write lands, the pulled lists are shown with it applied on top,
// so a full sync never wipes a change the cloud has not taken yet. Failed writes stay pending and
// are tried again at the start of the next full sync.
import type { Server, ServerGroup } from "../inventory/records";

export type CloudWrite =
  | { kind: "server"; server: Server }
  | { kind: "server-delete"; id: string }
  | { kind: "group"; group: ServerGroup };

export interface CloudWriter {
  upsertServer(server: Server): Promise<void>;
  deleteServer(id: string): Promise<void>;
  upsertGroup(group: ServerGroup): Promise<void>;
}

/** The outcome of writes forgotten at sign-out; nothing to report. */
export const WRITE_DROPPED = new Error("Dropped at sign-out");

/** How long a sync waits for writes still in flight before it pulls anyway. */
export const FLUSH_WAIT_MS = 10_000;

export type WriteOutcome = { landed: true } | { landed: false; error: unknown };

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

export class PendingWrites {
  private slots = new Map<string, Slot>();
  /** Writes that landed while a pull was under way: the pull may have read before them. */
  private landedDuringPull: Map<string, CloudWrite> | null = null;

  constructor(private readonly writer: CloudWriter) {}

  /** Sends `write` and keeps it pending until the cloud takes it. Resolves with this change's outcome. */
  enqueue(write: CloudWrite): Promise<WriteOutcome> {
    const key = keyOf(write);
    const slot: Slot = this.slots.get(key) ?? {
      write,
      version: 0,
      landedVersion: 0,
      error: undefined,
      failed: false,
      running: null,
      waiters: [],
    };
    this.slots.set(key, slot);
    slot.write = write;
    slot.version += 1;
    slot.failed = false;
    const outcome = new Promise<WriteOutcome>((settle) => slot.waiters.push({ version: slot.version, settle }));
    if (!slot.running) this.run(key, slot);
    return outcome;
  }

  /** Tries every failed write again and waits for every write in flight. Resolves with the errors left. */
  async flush(): Promise<unknown[]> {
    for (const [key, slot] of this.slots) {
      if (!slot.running && slot.landedVersion < slot.version) {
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

  failures(): unknown[] {
    return [...this.slots.values()].filter((slot) => slot.failed).map((slot) => slot.error);
  }

  get size(): number {
    return this.slots.size;
  }

  /** Forgets every pending write, as at sign-out: they belong to the account that made them. */
  clear(): void {
    const slots = [...this.slots.values()];
    this.slots = new Map();
    for (const slot of slots) this.settle(slot, Number.POSITIVE_INFINITY, { landed: false, error: WRITE_DROPPED });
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

  private run(key: string, slot: Slot): void {
    slot.running = this.pump(key, slot);
  }

  private async pump(key: string, slot: Slot): Promise<void> {
    while (slot.landedVersion < slot.version) {
      const { version, write } = slot;
      try {
        await perform(this.writer, write);
      } catch (error) {
        slot.running = null;
        if (this.slots.get(key) !== slot) return;
        slot.failed = true;
        slot.error = error;
        this.settle(slot, slot.version, { landed: false, error });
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
  }

  private settle(slot: Slot, upTo: number, outcome: WriteOutcome): void {
    const due = slot.waiters.filter((waiter) => waiter.version <= upTo);
    slot.waiters = slot.waiters.filter((waiter) => waiter.version > upTo);
    for (const waiter of due) waiter.settle(outcome);
  }
}

function upsertById<T extends { id: string }>(list: T[], record: T): T[] {
  return list.some((item) => item.id === record.id)
    ? list.map((item) => (item.id === record.id ? record : item))
    : [...list, record];
}
