// Two installations signed in to one account, each with its own client, store and sync engine,
// through the real client library against the loopback stand-in.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, inject, it, vi } from "vitest";
import type { Server } from "../inventory/records";
import { makeServer } from "../test/records";
import { Relay } from "../test/relay";

const standin = inject("cloudStandin");
// A new password for each run, known only to this process.
const password = crypto.randomUUID();
const email = `two-installations-${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}@example.com`;

function memoryStorage() {
  const items = new Map<string, string>();
  return {
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
    removeItem: (key: string) => void items.delete(key),
  };
}

/** A fresh copy of the front end's sync modules over its own cloud client. */
async function installation(url: string) {
  vi.resetModules();
  const client: SupabaseClient = createClient(url, standin!.publishableKey, {
    auth: { storage: memoryStorage(), storageKey: "installation" },
  });
  vi.doMock("./client", () => ({ cloudClient: client }));
  const { error } = await client.auth.signInWithPassword({ email, password });
  if (error) throw error;
  const [{ useAppStore }, { startAuthSync, changeConcernsStore }, { cloudAuthSyncDeps }, { fullSync }, { saveToCloud }, moves, groupEdits, { inventoryChangeFrom }] = await Promise.all([
    import("../shell/store"),
    import("./authSync"),
    import("./useAuthSync"),
    import("./fullSync"),
    import("./cloudWrites"),
    import("../inventory/sidebar/moves"),
    import("../inventory/sidebar/groupEdits"),
    import("./realtime"),
  ]);
  vi.doUnmock("./client");
  const stop = startAuthSync(cloudAuthSyncDeps);
  return {
    client,
    store: useAppStore,
    state: () => useAppStore.getState(),
    fullSync,
    saveToCloud,
    changeConcernsStore,
    inventoryChangeFrom,
    ...moves,
    ...groupEdits,
    async listening() {
      await vi.waitFor(() => expect(client.getChannels().map((c) => c.state)).toEqual(["joined"]), { timeout: 10_000 });
    },
    async close() {
      stop();
      await client.removeAllChannels();
    },
  };
}

type Installation = Awaited<ReturnType<typeof installation>>;

// A fresh id each time: rows from earlier runs stay in the shared stand-in.
function record(overrides: Partial<Server> = {}): Server {
  return makeServer({ id: crypto.randomUUID(), name: "web-01", host: "10.0.0.1", colour: "var(--text-muted)", ...overrides });
}

describe.skipIf(!standin)("two installations of one account", () => {
  let relay: Relay;
  let a: Installation;
  let b: Installation;

  beforeAll(async () => {
    const signUp = createClient(standin!.url, standin!.publishableKey, {
      auth: { storage: memoryStorage(), persistSession: false },
    });
    const { error } = await signUp.auth.signUp({ email, password });
    if (error) throw error;
    relay = new Relay(new URL(standin!.url));
    await relay.start();
    a = await installation(relay.url);
    b = await installation(standin!.url);
    await Promise.all([a.listening(), b.listening()]);
    await vi.waitFor(() => expect([a.state().syncStatus, b.state().syncStatus]).toEqual(["synced", "synced"]), { timeout: 10_000 });
  });

  afterAll(async () => {
    await a?.close();
    await b?.close();
    await relay?.stop();
  });

  it("a server added on one appears on the other within a second, through the realtime trigger", async () => {
    const server = record({ name: "added-on-a" });
    a.state().addServer(server);
    expect(await a.saveToCloud({ kind: "server", server }, "Failed to sync server to cloud:")).toBe(true);
    const landed = Date.now();
    await vi.waitFor(() => expect(b.state().servers.map((s) => s.id)).toContain(server.id), { timeout: 1000, interval: 20 });
    expect(Date.now() - landed).toBeLessThan(1000);
  });

  it("a group moved on one moves on the other, and a server dropped into it follows", async () => {
    expect(a.createGroup("Parent")).toBeNull();
    expect(a.createGroup("Child")).toBeNull();
    const [parent, child] = a.state().groups.filter((g) => g.name === "Parent" || g.name === "Child");
    await vi.waitFor(() => expect(b.state().groups.map((g) => g.name)).toEqual(expect.arrayContaining(["Parent", "Child"])), { timeout: 5000 });

    a.moveGroup(child!.id, parent!.id);
    const server = a.state().servers[0]!;
    a.handleDropOnGroup(server.id, child!.id);
    await vi.waitFor(
      () => {
        expect(b.state().groups.find((g) => g.id === child!.id)?.parentId).toBe(parent!.id);
        expect(b.state().servers.find((s) => s.id === server.id)?.groupId).toBe(child!.id);
      },
      { timeout: 5000 },
    );
  });

  it("a deletion by another account reaches the feed but wakes no sync; one of this account's is pulled", async () => {
    const stranger = createClient(standin!.url, standin!.publishableKey, { auth: { storage: memoryStorage(), persistSession: false } });
    const signedUp = await stranger.auth.signUp({ email: `stranger-${email}`, password });
    expect(signedUp.error).toBeNull();
    const theirs = crypto.randomUUID();
    expect((await stranger.from("servers").insert({ id: theirs, user_id: signedUp.data.user!.id, name: "x", host: "h" })).error).toBeNull();

    const seen = vi.fn();
    const channel = a.client.channel("deletions").on("postgres_changes", { event: "DELETE", schema: "public", table: "servers" }, seen).subscribe();
    await vi.waitFor(() => expect(channel.state).toBe("joined"), { timeout: 5000 });

    expect((await stranger.from("servers").delete().eq("id", theirs)).error).toBeNull();
    await vi.waitFor(() => expect(seen).toHaveBeenCalledTimes(1), { timeout: 5000 });
    // What the installation's own channel hands on for it, and whether that wakes a sync.
    const change = a.inventoryChangeFrom("servers", seen.mock.calls[0]![0]);
    expect(change).toEqual({ type: "DELETE", table: "servers", id: theirs });
    expect(a.changeConcernsStore(change)).toBe(false);

    const mine = a.state().servers[0]!;
    expect((await b.client.from("servers").delete().eq("id", mine.id)).error).toBeNull();
    await vi.waitFor(() => expect(a.state().servers.map((s) => s.id)).not.toContain(mine.id), { timeout: 5000 });
    await a.client.removeChannel(channel);
  });

  it("a change made while the cloud is unreachable stays on screen, is reported, and lands once it is back", async () => {
    const group = a.state().groups.find((g) => g.name === "Child")!;
    await relay.stop();
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});

    a.moveGroup(group.id, null);
    await vi.waitFor(() => expect(a.state().syncStatus).toBe("error"), { timeout: 5000 });
    expect(a.state().syncLog[0]).toMatchObject({ action: "Cloud write failed", detail: expect.stringContaining('group "Child"') });
    await expect(a.fullSync()).rejects.toBeTruthy();
    expect(a.state().groups.find((g) => g.id === group.id)).not.toHaveProperty("parentId");

    // The other installation still sees the old parent, and its pulls do not disturb this one.
    await b.fullSync();
    expect(b.state().groups.find((g) => g.id === group.id)?.parentId).toBeDefined();

    await relay.start();
    await a.fullSync();
    expect(a.state().syncStatus).toBe("synced");
    expect(a.state().groups.find((g) => g.id === group.id)).not.toHaveProperty("parentId");
    await vi.waitFor(() => expect(b.state().groups.find((g) => g.id === group.id)).not.toHaveProperty("parentId"), { timeout: 5000 });
    // The client library retries failed reads with growing pauses, so the offline pull takes a while.
  }, 60_000);
});
