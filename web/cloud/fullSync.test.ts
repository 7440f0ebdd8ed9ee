import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Device, Server } from "../inventory/records";
import { useAppStore } from "../shell/store";
import { makeGroup, makeServer } from "../test/records";
import { resetAppStore } from "../test/store";
import { createSyncRunner, type SyncSources } from "./fullSync";
import { PendingWrites, type CloudWriter } from "./pendingWrites";

interface Gate<T> {
  promise: Promise<T>;
  open(value: T): void;
  fail(error: unknown): void;
}

function gate<T>(): Gate<T> {
  let open!: (value: T) => void;
  let fail!: (error: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => {
    open = resolve;
    fail = reject;
  });
  return { promise, open, fail };
}

const device: Device = { id: "d1", name: "Desktop", type: "windows", lastActive: new Date(0), hasActiveSessions: false, isCurrent: true };

function okWriter(): CloudWriter {
  return { upsertServer: vi.fn(async () => {}), deleteServer: vi.fn(async () => {}), upsertGroup: vi.fn(async () => {}) };
}

function sources(overrides: Partial<SyncSources> = {}, log: string[] = []): SyncSources {
  const step = <T,>(name: string, value: T) =>
    vi.fn(async () => {
      log.push(name);
      return value;
    });
  return {
    fetchServers: step("servers", [makeServer({ id: "cloud-1" })]),
    fetchGroups: step("groups", [makeGroup({ id: "g-cloud" })]),
    fetchUserSettings: step("settings", { uiFont: "inter" }),
    registerDevice: step("register", undefined),
    fetchDevices: step("devices", [device]),
    pending: new PendingWrites(okWriter()),
    ...overrides,
  };
}

const state = () => useAppStore.getState();

describe("fullSync", () => {
  beforeEach(() => resetAppStore());

  it("pulls both lists, then the font, then registers and lists devices", async () => {
    const log: string[] = [];
    const runner = createSyncRunner(sources({}, log));
    const sync = runner.fullSync();
    expect(state().syncStatus).toBe("syncing");
    await sync;

    expect(log).toEqual(["servers", "groups", "settings", "register", "devices"]);
    expect(state().servers.map((s) => s.id)).toEqual(["cloud-1"]);
    expect(state().groups.map((g) => g.id)).toEqual(["g-cloud"]);
    expect(state()).toMatchObject({ syncStatus: "synced", fontID: "inter", connectedDevices: [device] });
    expect(state().lastSyncDate).toBeInstanceOf(Date);
    expect(state().syncLog).toEqual([]);
  });

  it("a failed pull sets error, keeps lists and date, skips font and devices, and rejects with the pull's error", async () => {
    const before = new Date(1000);
    resetAppStore({ servers: [makeServer({ id: "kept" })], lastSyncDate: before, fontID: "jetbrains-mono" });
    const log: string[] = [];
    const failure = new Error("network down");
    const runner = createSyncRunner(sources({ fetchGroups: vi.fn(async () => Promise.reject(failure)) }, log));

    await expect(runner.fullSync()).rejects.toBe(failure);
    expect(state()).toMatchObject({ syncStatus: "error", lastSyncDate: before, fontID: "jetbrains-mono", connectedDevices: [] });
    expect(state().servers.map((s) => s.id)).toEqual(["kept"]);
    expect(log).not.toContain("settings");
    expect(log).not.toContain("register");
  });

  it.each([
    ["unknown font id", { fetchUserSettings: vi.fn(async () => ({ uiFont: "comic-sans" })) }],
    ["no settings", { fetchUserSettings: vi.fn(async () => undefined) }],
  ])("ignores %s", async (_, overrides) => {
    resetAppStore({ fontID: "space-mono" });
    await createSyncRunner(sources(overrides)).fullSync();
    expect(state()).toMatchObject({ fontID: "space-mono", syncStatus: "synced" });
  });

  it("font and device failures only warn; the sync still resolves as synced", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const fontError = new Error("font");
    const deviceError = new Error("devices");
    resetAppStore({ connectedDevices: [device] });
    await createSyncRunner(
      sources({
        fetchUserSettings: vi.fn(async () => Promise.reject(fontError)),
        fetchDevices: vi.fn(async () => Promise.reject(deviceError)),
      }),
    ).fullSync();
    expect(warn.mock.calls).toEqual([
      ["Failed to load synced UI font:", fontError],
      ["Device sync failed:", deviceError],
    ]);
    expect(state()).toMatchObject({ syncStatus: "synced", connectedDevices: [device] });
  });
});

describe("overlapping requests", () => {
  beforeEach(() => resetAppStore());

  it("never runs two syncs at once: requests during a run share one follow-up run", async () => {
    const reads: Array<Gate<Server[]>> = [];
    const fetchServers = vi.fn(() => {
      const g = gate<Server[]>();
      reads.push(g);
      return g.promise;
    });
    const runner = createSyncRunner(sources({ fetchServers }));

    const first = runner.fullSync();
    const second = runner.fullSync();
    const third = runner.fullSync();
    await vi.waitFor(() => expect(reads).toHaveLength(1));

    reads[0]!.open([makeServer({ id: "old" })]);
    await first;
    await vi.waitFor(() => expect(reads).toHaveLength(2));
    reads[1]!.open([makeServer({ id: "new" })]);
    await Promise.all([second, third]);

    expect(fetchServers).toHaveBeenCalledTimes(2);
    expect(state().servers.map((s) => s.id)).toEqual(["new"]);
  });

  it("after cancel (sign-out), the running sync's results are dropped and waiting requests do not run", async () => {
    const read = gate<Server[]>();
    const fetchServers = vi.fn(() => read.promise);
    const runner = createSyncRunner(sources({ fetchServers }));
    const running = runner.fullSync();
    const waiting = runner.fullSync();
    await vi.waitFor(() => expect(fetchServers).toHaveBeenCalledTimes(1));

    runner.cancel();
    resetAppStore({ syncStatus: "idle" });
    read.open([makeServer({ id: "from-before" })]);
    await Promise.all([running, waiting]);

    expect(fetchServers).toHaveBeenCalledTimes(1);
    expect(state()).toMatchObject({ servers: [], groups: [], syncStatus: "idle", lastSyncDate: null, connectedDevices: [] });
  });

  it("a stale sync failing after cancel leaves the status alone, and a new sync can start at once", async () => {
    const stale = gate<Server[]>();
    const fetchServers = vi.fn().mockReturnValueOnce(stale.promise).mockResolvedValue([makeServer({ id: "fresh" })]);
    const runner = createSyncRunner(sources({ fetchServers }));
    const old = runner.fullSync();
    await vi.waitFor(() => expect(fetchServers).toHaveBeenCalledTimes(1));
    runner.cancel();

    await runner.fullSync();
    stale.fail(new Error("late failure"));
    await old;
    expect(state().syncStatus).toBe("synced");
    expect(state().servers.map((s) => s.id)).toEqual(["fresh"]);
  });
});

describe("pending local writes", () => {
  beforeEach(() => resetAppStore());

  it("a change whose write failed survives the pull, and lands at the next sync", async () => {
    let cloudUp = false;
    const cloudRows = new Map<string, Server>();
    const writer: CloudWriter = {
      ...okWriter(),
      upsertServer: vi.fn(async (server: Server) => {
        if (!cloudUp) throw new Error("fetch failed");
        cloudRows.set(server.id, server);
      }),
    };
    const pending = new PendingWrites(writer);
    const runner = createSyncRunner(sources({ pending, fetchServers: vi.fn(async () => [...cloudRows.values()]) }));

    const local = makeServer({ id: "local", name: "moved" });
    expect(await pending.enqueue({ kind: "server", server: local })).toMatchObject({ landed: false });

    await expect(runner.fullSync()).rejects.toThrow("Cloud write failed: fetch failed");
    expect(state().servers).toEqual([local]);
    expect(state().syncStatus).toBe("error");

    cloudUp = true;
    await runner.fullSync();
    expect(cloudRows.get("local")).toEqual(local);
    expect(state().servers).toEqual([local]);
    expect(state().syncStatus).toBe("synced");
    expect(pending.size).toBe(0);
  });

  it("a write that lands while the pull reads is kept although the read predates it", async () => {
    const read = gate<Server[]>();
    const write = gate<void>();
    const pending = new PendingWrites({ ...okWriter(), upsertServer: vi.fn(() => write.promise) });
    const fetchServers = vi.fn(() => read.promise);
    const runner = createSyncRunner(sources({ pending, fetchServers }));

    const sync = runner.fullSync();
    await vi.waitFor(() => expect(fetchServers).toHaveBeenCalled());
    const moved = makeServer({ id: "s1", groupId: "g2" });
    const outcome = pending.enqueue({ kind: "server", server: moved });
    write.open();
    expect(await outcome).toEqual({ landed: true });
    read.open([makeServer({ id: "s1", groupId: "g1" })]);
    await sync;

    expect(state().servers).toEqual([moved]);
  });

  it("pending deletions and group changes apply over the pull", async () => {
    const offline = async () => Promise.reject(new Error("offline"));
    const pending = new PendingWrites({ upsertServer: offline, deleteServer: offline, upsertGroup: offline });
    const runner = createSyncRunner(
      sources({
        pending,
        fetchServers: vi.fn(async () => [makeServer({ id: "gone" }), makeServer({ id: "stays" })]),
        fetchGroups: vi.fn(async () => [makeGroup({ id: "g1", name: "Old" })]),
      }),
    );
    void pending.enqueue({ kind: "server-delete", id: "gone" });
    void pending.enqueue({ kind: "group", group: makeGroup({ id: "g1", name: "New", parentId: "g0" }) });
    void pending.enqueue({ kind: "group", group: makeGroup({ id: "g9", name: "Made here" }) });

    await expect(runner.fullSync()).rejects.toThrow("Cloud write failed: offline");
    expect(state().servers.map((s) => s.id)).toEqual(["stays"]);
    expect(state().groups).toEqual([makeGroup({ id: "g1", name: "New", parentId: "g0" }), makeGroup({ id: "g9", name: "Made here" })]);
  });
});
