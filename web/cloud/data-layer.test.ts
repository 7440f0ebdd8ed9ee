// The cloud data layer through the real client library against the loopback stand-in.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it, vi } from "vitest";
import type { Server } from "../inventory/records";
import { makeServer } from "../test/records";

const standin = inject("cloudStandin");

type DataLayer = typeof import("./index");
let cloud: DataLayer;

const run = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;
// A new password for each run, known only to this process.
const password = crypto.randomUUID();

// A fresh id each time: rows from earlier runs stay in the shared stand-in.
function record(overrides: Partial<Server> = {}): Server {
  return makeServer({ id: crypto.randomUUID(), name: "web-01", host: "10.0.0.1", colour: "var(--text-muted)", ...overrides });
}

/** Another installation: its own client and session. */
async function otherInstallation(email: string, signUp: boolean): Promise<SupabaseClient> {
  const client = createClient(standin!.url, standin!.publishableKey, {
    auth: { persistSession: false, autoRefreshToken: false, storageKey: `other-${email}` },
  });
  const { error } = signUp
    ? await client.auth.signUp({ email, password })
    : await client.auth.signInWithPassword({ email, password });
  if (error) throw error;
  return client;
}

describe.skipIf(!standin)("cloud data layer against the stand-in", () => {
  const emailA = `alice-${run}@example.com`;
  const emailB = `bob-${run}@example.com`;
  const authEvents: Array<[string, string | null]> = [];
  let unsubscribe: () => void;
  let userA: string;
  let bob: SupabaseClient;

  beforeAll(async () => {
    vi.stubEnv("VITE_CLOUD_URL", standin!.url);
    vi.stubEnv("VITE_CLOUD_PUBLISHABLE_KEY", standin!.publishableKey);
    localStorage.clear();
    cloud = await import("./index");
    unsubscribe = cloud.onCloudAuthChange((event, session) => {
      authEvents.push([event, session?.user.email ?? null]);
    }).unsubscribe;
    bob = await otherInstallation(emailB, true);
  });

  // The steps below share one installation, so its local storage (the client's session and the
  // device id) carries over from step to step although the test kit clears it for every test.
  let storage: Array<[string, string]> = [];
  afterEach(() => {
    storage = Object.keys(localStorage).map((key) => [key, localStorage.getItem(key) ?? ""]);
  });
  beforeEach(() => {
    for (const [key, value] of storage) localStorage.setItem(key, value);
  });

  afterAll(async () => {
    unsubscribe?.();
    await cloud?.cloudClient.removeAllChannels();
    vi.unstubAllEnvs();
  });

  it("signed out: reads and writes fail, device registration and settings do nothing", async () => {
    expect(await cloud.getCloudSession()).toBeNull();
    for (const operation of [
      () => cloud.fetchServers(),
      () => cloud.fetchGroups(),
      () => cloud.fetchDevices(),
      () => cloud.upsertServer(record()),
      () => cloud.upsertGroup({ id: "g", name: "G", colour: "#00FF41", orderIndex: 0 }),
      () => cloud.deleteServer("x"),
      () => cloud.deleteDevice("x"),
      () => cloud.upsertUserSettings({ uiFont: "inter" }),
    ]) {
      await expect(operation()).rejects.toThrow("Not authenticated");
    }
    await expect(cloud.registerDevice()).resolves.toBeUndefined();
    expect(localStorage.getItem(cloud.DEVICE_ID_KEY)).toBeNull();
    expect(await cloud.fetchUserSettings()).toBeUndefined();
  });

  it("reports the restored state first, then the sign-up's session", async () => {
    const { data, error } = await cloud.cloudClient.auth.signUp({ email: emailA, password });
    expect(error).toBeNull();
    expect(data.user?.identities).toHaveLength(1);
    userA = data.user!.id;
    await vi.waitFor(() => expect(authEvents).toContainEqual(["SIGNED_IN", emailA]));
    expect(authEvents[0]).toEqual(["INITIAL_SESSION", null]);
    const session = await cloud.getCloudSession();
    expect(session?.user).toMatchObject({ id: userA, email: emailA });
  });

  it("a second sign-up with the same address is refused, a wrong password too", async () => {
    const anon = createClient(standin!.url, standin!.publishableKey, {
      auth: { persistSession: false, storageKey: `anonymous-${run}` },
    });
    expect((await anon.auth.signUp({ email: emailA, password })).error?.message).toBe("User already registered");
    expect((await anon.auth.signInWithPassword({ email: emailA, password: "wrong password" })).error?.message).toBe(
      "Invalid login credentials",
    );
  });

  it("refreshes the session once per refresh token", async () => {
    const before = (await cloud.getCloudSession())!;
    const { data, error } = await cloud.cloudClient.auth.refreshSession();
    expect(error).toBeNull();
    expect(data.session?.refresh_token).not.toBe(before.refresh_token);
    expect(data.session?.user.id).toBe(userA);

    const replay = createClient(standin!.url, standin!.publishableKey, {
      auth: { persistSession: false, autoRefreshToken: false, storageKey: `replay-${run}` },
    });
    const reused = await replay.auth.refreshSession({ refresh_token: before.refresh_token });
    expect(reused.error?.message).toMatch(/Invalid Refresh Token/);
  });

  it("refuses requests that name unknown columns or operators, leaving the table intact", async () => {
    const table = cloud.cloudClient.from("servers");
    const unknownColumn = await table.select("*").eq('name"; drop table servers; --', "x");
    expect(unknownColumn.error?.code).toBe("42703");
    const unknownOperator = await cloud.cloudClient.from("servers").select("*").filter("name", "like", "%");
    expect(unknownOperator.error?.code).toBe("PGRST100");
    await expect(cloud.fetchServers()).resolves.toEqual([]);
  });

  it("upserts servers and reads them back as records in ascending order", async () => {
    const servers = [
      record({ name: "c", orderIndex: 2, tags: ["db"], notes: "third", environment: "production" }),
      record({ name: "a", orderIndex: 0, groupId: "group-1", connectionType: "rdp", port: 3389 }),
      record({ name: "b", orderIndex: 1, authMethod: "key" }),
    ];
    for (const server of servers) await cloud.upsertServer(server);

    const fetched = await cloud.fetchServers();
    expect(fetched.map((s) => s.name)).toEqual(["a", "b", "c"]);
    const third = fetched[2]!;
    expect(third).toEqual({
      ...servers[0],
      userId: userA,
      group: null,
      privateKeyId: null,
      vncPort: null,
      rdpPort: null,
      updatedAt: expect.any(String),
    });
    expect(fetched[0]).toMatchObject({ groupId: "group-1", connectionType: "rdp", notes: null });
    expect(fetched[1]).not.toHaveProperty("groupId");
  });

  it("an upsert keeps columns the record lacks, and clears notes, legacy group and group the user removed", async () => {
    const server = record({
      name: "full",
      orderIndex: 10,
      privateKeyId: "key-7",
      vncPort: 5901,
      rdpPort: 3390,
      notes: "keep me?",
      group: "Legacy",
      groupId: "group-2",
    });
    await cloud.upsertServer(server);
    const { privateKeyId: _k, vncPort: _v, rdpPort: _r, notes: _n, group: _g, groupId: _i, ...edited } = server;
    await cloud.upsertServer({ ...edited, name: "edited" });

    const stored = (await cloud.fetchServers()).find((s) => s.id === server.id);
    expect(stored).toMatchObject({
      name: "edited",
      privateKeyId: "key-7",
      vncPort: 5901,
      rdpPort: 3390,
      notes: null,
      group: null,
    });
    expect(stored).not.toHaveProperty("groupId");
  });

  it("stores groups with and without a parent", async () => {
    await cloud.upsertGroup({ id: `child-${run}`, name: "Child", colour: "#FF3B5C", orderIndex: 1, parentId: `top-${run}` });
    await cloud.upsertGroup({ id: `top-${run}`, name: "Top", colour: "#00FF41", orderIndex: 0 });
    expect(await cloud.fetchGroups()).toEqual([
      { id: `top-${run}`, userId: userA, name: "Top", colour: "#00FF41", orderIndex: 0 },
      { id: `child-${run}`, userId: userA, name: "Child", colour: "#FF3B5C", orderIndex: 1, parentId: `top-${run}` },
    ]);
  });

  it("deletes only the signed-in user's rows", async () => {
    const bobsServer = record({ name: "bob's" });
    const { error } = await bob.from("servers").insert({
      id: bobsServer.id,
      user_id: (await bob.auth.getUser()).data.user!.id,
      name: bobsServer.name,
      host: bobsServer.host,
    });
    expect(error).toBeNull();
    await bob.from("devices").insert({ id: `bob-device-${run}`, user_id: (await bob.auth.getUser()).data.user!.id, name: "Desktop" });

    await cloud.deleteServer(bobsServer.id);
    await cloud.deleteDevice(`bob-device-${run}`);
    await expect(cloud.upsertServer({ ...bobsServer, name: "taken over" })).rejects.toMatchObject({ code: "42501" });

    const bobsRows = await bob.from("servers").select("id, name");
    expect(bobsRows.data).toEqual([{ id: bobsServer.id, name: "bob's" }]);
    expect((await bob.from("devices").select("id")).data).toEqual([{ id: `bob-device-${run}` }]);

    const own = (await cloud.fetchServers())[0]!;
    await cloud.deleteServer(own.id);
    expect((await cloud.fetchServers()).map((s) => s.id)).not.toContain(own.id);
  });

  it("registers this installation once under a device id made on first use", async () => {
    await cloud.registerDevice();
    const id = localStorage.getItem(cloud.DEVICE_ID_KEY);
    expect(id).toMatch(/^[0-9a-f-]{36}$/);
    const first = await cloud.fetchDevices();
    expect(first).toEqual([
      { id, name: "Desktop", type: "windows", lastActive: expect.any(Date), hasActiveSessions: false, isCurrent: true },
    ]);

    await cloud.registerDevice();
    const second = await cloud.fetchDevices();
    expect(localStorage.getItem(cloud.DEVICE_ID_KEY)).toBe(id);
    expect(second).toHaveLength(1);
    expect(second[0]!.lastActive.getTime()).toBeGreaterThanOrEqual(first[0]!.lastActive.getTime());
  });

  it("keeps an existing device id and lists the latest registration first", async () => {
    const earlier = localStorage.getItem(cloud.DEVICE_ID_KEY);
    const existing = `existing-${run}`;
    localStorage.setItem(cloud.DEVICE_ID_KEY, existing);
    await cloud.registerDevice();
    const devices = await cloud.fetchDevices();
    expect(devices.map((d) => [d.id, d.isCurrent])).toEqual([
      [existing, true],
      [earlier, false],
    ]);

    // The other installations' rows, as the Cloud page removes them: equal user, not-equal id.
    const { error } = await cloud.cloudClient.from("devices").delete().eq("user_id", userA).neq("id", existing);
    expect(error).toBeNull();
    expect((await cloud.fetchDevices()).map((d) => d.id)).toEqual([existing]);
  });

  it("reads no settings before the first write, then the stored font", async () => {
    expect(await cloud.fetchUserSettings()).toBeUndefined();
    await cloud.upsertUserSettings({ uiFont: "ibm-plex-mono" });
    expect(await cloud.fetchUserSettings()).toEqual({ uiFont: "ibm-plex-mono" });
  });

  it("calls the realtime callback for changes of the user's rows made elsewhere, not for other users' rows", async () => {
    const onChange = vi.fn();
    const channel = cloud.subscribeInventoryChanges(onChange);
    await vi.waitFor(() => expect(channel.state).toBe("joined"), { timeout: 5000 });

    await bob.from("servers").insert({ id: crypto.randomUUID(), user_id: (await bob.auth.getUser()).data.user!.id, name: "b", host: "h" });
    const elsewhere = await otherInstallation(emailA, false);
    const { error } = await elsewhere
      .from("server_groups")
      .upsert({ id: `remote-${run}`, user_id: userA, name: "Remote", colour: "#00FF41", order_index: 5 });
    expect(error).toBeNull();

    await vi.waitFor(() => expect(onChange).toHaveBeenCalledTimes(1), { timeout: 5000 });
    await new Promise((settle) => setTimeout(settle, 200));
    expect(onChange).toHaveBeenCalledTimes(1);
    await cloud.cloudClient.removeChannel(channel);
  });

  it("deleting an account removes it with its rows, and only the caller's", async () => {
    const bobId = (await bob.auth.getUser()).data.user!.id;
    expect((await bob.rpc("delete_user")).error).toBeNull();
    const signIn = await createClient(standin!.url, standin!.publishableKey, {
      auth: { persistSession: false, storageKey: `after-delete-${run}` },
    }).auth.signInWithPassword({ email: emailB, password });
    expect(signIn.error?.message).toBe("Invalid login credentials");
    expect((await bob.from("servers").select("id").eq("user_id", bobId)).data).toEqual([]);
    expect((await cloud.fetchServers()).length).toBeGreaterThan(0);
  });

  it("signs out: no session, and an event without one", async () => {
    await cloud.cloudSignOut();
    expect(await cloud.getCloudSession()).toBeNull();
    await vi.waitFor(() => expect(authEvents.at(-1)).toEqual(["SIGNED_OUT", null]));
    await expect(cloud.fetchServers()).rejects.toThrow("Not authenticated");
  });
});
