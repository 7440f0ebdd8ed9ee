// The sync engine when the cloud misbehaves, through the real client library against the loopback
// stand-in: a request that never answers, a write the database refuses, a sign-in that arrives as a
// token refresh, and a save over a record another installation changed meanwhile.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, inject, it, vi } from "vitest";
import type { Server } from "../inventory/records";
import { makeServer } from "../test/records";
import { Relay } from "../test/relay";

const standin = inject("cloudStandin");
const password = crypto.randomUUID();

function memoryStorage(initial: Array<[string, string]> = []) {
  const items = new Map<string, string>(initial);
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
    removeItem: (key: string) => void items.delete(key),
  };
}

function uniqueEmail(what: string): string {
  return `${what}-${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}@example.com`;
}

/** Signs up a new account; gives its id and the session entry its client library stored. */
async function newAccount(email: string) {
  const storage = memoryStorage();
  const client = createClient(standin!.url, standin!.publishableKey, {
    auth: { storage, storageKey: "installation", autoRefreshToken: false },
  });
  const { data, error } = await client.auth.signUp({ email, password });
  if (error) throw error;
  return { client, userId: data.user!.id, stored: [...storage.items.entries()] };
}

/** A fresh copy of the front end's cloud modules over a client of its own, at `url`. */
async function installation(url: string, stored: Array<[string, string]>) {
  vi.resetModules();
  const requests: string[] = [];
  const client: SupabaseClient = createClient(url, standin!.publishableKey, {
    auth: { storage: memoryStorage(stored), storageKey: "installation" },
    global: {
      fetch: (input, init) => {
        requests.push(`${init?.method ?? "GET"} ${new URL(String(input instanceof Request ? input.url : input)).pathname}`);
        return fetch(input, init);
      },
    },
  });
  vi.doMock("./client", () => ({ cloudClient: client }));
  const [{ useAppStore }, { useAuthResolution }, authSync, { cloudAuthSyncDeps }, fullSyncModule, cloudWrites, servers, groups, devices, settings, saveServer, serverForm, realtime] =
    await Promise.all([
      import("../shell/store"),
      import("./authResolution"),
      import("./authSync"),
      import("./useAuthSync"),
      import("./fullSync"),
      import("./cloudWrites"),
      import("./servers"),
      import("./groups"),
      import("./devices"),
      import("./user-settings"),
      import("../inventory/saveServer"),
      import("../inventory/serverForm"),
      import("./realtime"),
    ]);
  vi.doUnmock("./client");
  return {
    client,
    /** Method and path of every request the client made. */
    requests,
    state: () => useAppStore.getState(),
    store: useAppStore,
    resolution: () => useAuthResolution.getState().resolution,
    startAuthSync: () => authSync.startAuthSync(cloudAuthSyncDeps),
    saveToCloud: cloudWrites.saveToCloud,
    subscribeInventoryChanges: realtime.subscribeInventoryChanges,
    saveServer: saveServer.saveServer,
    formFromServer: serverForm.formFromServer,
    /** A sync engine over the real data layer whose steps give up after `stepTimeoutMs`. */
    runner: (stepTimeoutMs: number) =>
      fullSyncModule.createSyncRunner(
        {
          fetchServers: servers.fetchServers,
          fetchGroups: groups.fetchGroups,
          fetchUserSettings: settings.fetchUserSettings,
          registerDevice: devices.registerDevice,
          fetchDevices: devices.fetchDevices,
          pending: cloudWrites.pendingWrites,
        },
        { stepTimeoutMs },
      ),
  };
}

type Installation = Awaited<ReturnType<typeof installation>>;

function signedIn(app: Installation, userId: string): void {
  app.store.setState({ isAuthenticated: true, userId });
}

function record(overrides: Partial<Server> = {}): Server {
  return makeServer({ id: crypto.randomUUID(), name: "web-01", host: "10.0.0.1", colour: "var(--text-muted)", ...overrides });
}

describe.skipIf(!standin)("sync against a misbehaving cloud", () => {
  const relay = standin ? new Relay(new URL(standin.url)) : null;
  let account: Awaited<ReturnType<typeof newAccount>>;
  let app: Installation;
  const existing = record({ name: "existing" });

  beforeAll(async () => {
    account = await newAccount(uniqueEmail("sync-faults"));
    const { error } = await account.client.from("servers").insert({
      id: existing.id,
      user_id: account.userId,
      name: existing.name,
      host: existing.host,
      port: 22,
      order_index: 0,
    });
    if (error) throw error;
    await relay!.start();
    app = await installation(relay!.url, account.stored);
    signedIn(app, account.userId);
  });

  afterAll(async () => {
    await app?.client.removeAllChannels();
    await relay?.stop();
  });

  it("a request that never answers ends the sync in error with the cause; the next sync starts afresh and succeeds", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const runner = app.runner(4000);
    relay!.stall();
    await expect(runner.fullSync()).rejects.toThrow("The cloud did not answer the read of servers and groups within 4 s");
    expect(app.state().syncStatus).toBe("error");
    expect(app.state().servers).toEqual([]);

    relay!.unstall();
    await runner.fullSync();
    expect(app.state().syncStatus).toBe("synced");
    expect(app.state().servers.map((s) => s.id)).toEqual([existing.id]);
  });

  it("a write the database refuses is reported by name and not sent again; the corrected save lands", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const runner = app.runner(10_000);
    const bad = record({ name: "bad-port", port: 99_999_999_999 });
    app.state().addServer(bad);
    expect(await app.saveToCloud({ kind: "server", server: bad }, "Failed to sync server to cloud:")).toBe(false);
    expect(app.state().syncLog[0]).toMatchObject({
      action: "Cloud refused a change",
      detail: expect.stringContaining('server "bad-port": value "99999999999" is out of range for type integer'),
    });

    app.requests.length = 0;
    await expect(runner.fullSync()).rejects.toThrow('Cloud refused server "bad-port": value "99999999999" is out of range');
    expect(app.requests).toContain("GET /rest/v1/servers");
    expect(app.requests).not.toContain("POST /rest/v1/servers");
    expect(app.state().syncStatus).toBe("error");
    // Still on screen with the user's values, so it can be corrected.
    expect(app.state().servers.find((s) => s.id === bad.id)?.port).toBe(99_999_999_999);

    const fixed = { ...bad, port: 2222 };
    app.state().updateServer(fixed);
    expect(await app.saveToCloud({ kind: "server", server: fixed }, "Failed to sync server to cloud:")).toBe(true);
    await runner.fullSync();
    expect(app.state().syncStatus).toBe("synced");
    const { data } = await account.client.from("servers").select("port").eq("id", bad.id).single();
    expect(data).toEqual({ port: 2222 });
  });

  it("the realtime channel says so when it joins again after losing the cloud: changes may have been missed", async () => {
    const onChange = vi.fn();
    const channel = app.subscribeInventoryChanges(onChange);
    await vi.waitFor(() => expect(channel.state).toBe("joined"), { timeout: 10_000 });
    expect(onChange).not.toHaveBeenCalled();

    await relay!.stop();
    await vi.waitFor(() => expect(channel.state).not.toBe("joined"), { timeout: 10_000 });
    await relay!.start();
    await vi.waitFor(() => expect(onChange).toHaveBeenCalledWith(), { timeout: 20_000, interval: 100 });
    expect(channel.state).toBe("joined");
    await app.client.removeChannel(channel);
  }, 40_000);

  it("a save from the editor keeps a change another installation made meanwhile to a field the form does not show", async () => {
    const runner = app.runner(10_000);
    await runner.fullSync();
    const opened = app.state().servers.find((s) => s.id === existing.id)!;
    const form = { ...app.formFromServer(opened, []), name: "existing-renamed" };

    const other = await account.client
      .from("servers")
      .upsert({ id: existing.id, user_id: account.userId, name: "existing", host: existing.host, tags: ["changed-elsewhere"], order_index: 5 });
    expect(other.error).toBeNull();
    await runner.fullSync();

    await app.saveServer(form, opened, () => "unused");
    await vi.waitFor(async () => {
      const { data } = await account.client.from("servers").select("name, tags, order_index").eq("id", existing.id).single();
      expect(data).toEqual({ name: "existing-renamed", tags: ["changed-elsewhere"], order_index: 5 });
    });
  });
});

describe.skipIf(!standin)("a sign-in that arrives as a token refresh", () => {
  const relay = standin ? new Relay(new URL(standin.url)) : null;
  let app: Installation | undefined;
  let stop: (() => void) | undefined;

  afterAll(async () => {
    vi.useRealTimers();
    stop?.();
    await app?.client.removeAllChannels();
    await relay?.stop();
  });

  it("pulls at once when the cloud comes back to a start that found it unreachable with an expired token", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const account = await newAccount(uniqueEmail("refresh-sign-in"));
    const server = record({ name: "pulled-after-refresh" });
    const inserted = await account.client
      .from("servers")
      .insert({ id: server.id, user_id: account.userId, name: server.name, host: server.host, port: 22, order_index: 0 });
    expect(inserted.error).toBeNull();

    // The stored session's access token has expired; the cloud is not reachable at start.
    const stored = account.stored.map(([key, value]): [string, string] => {
      const session = JSON.parse(value) as { expires_at: number };
      return [key, JSON.stringify({ ...session, expires_at: Math.floor(Date.now() / 1000) - 60 })];
    });
    await relay!.start();
    await relay!.stop();
    app = await installation(relay!.url, stored);
    stop = app.startAuthSync();
    // The library keeps trying the refresh for about half a minute before it reports no session.
    await vi.waitFor(() => expect(app!.resolution()).toBe("signed-out"), { timeout: 60_000, interval: 200 });
    expect(app.state().isAuthenticated).toBe(false);

    // The cloud returns; the library's next refresh (its own timer, or any request) signs in again.
    await relay!.start();
    // After a failed refresh the library waits a minute before it tries the same token again; its
    // clock is moved past that instead of waiting.
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(Date.now() + 61_000);
    const { data } = await app.client.auth.getSession();
    expect(data.session?.user.id).toBe(account.userId);
    await vi.waitFor(
      () => {
        expect(app!.state().isAuthenticated).toBe(true);
        expect(app!.state().servers.map((s) => s.id)).toEqual([server.id]);
      },
      { timeout: 3000 },
    );
  }, 90_000);
});
