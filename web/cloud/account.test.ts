// The Cloud page's account operations through the real client library against the loopback stand-in.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { useAppStore } from "../shell/store";
import { fakeHost } from "../test/fakeHost";
import { makeServer } from "../test/records";

const standin = inject("cloudStandin");

let auth: typeof import("./accountAuth");
let actions: typeof import("./accountActions");
let cloud: typeof import("./index");

const run = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;
const password = crypto.randomUUID();

/** Another installation of the same or another account: its own client and session. */
async function installation(email: string, signUp: boolean): Promise<SupabaseClient> {
  const client = createClient(standin!.url, standin!.publishableKey, {
    auth: { persistSession: false, autoRefreshToken: false, storageKey: `other-${run}-${Math.random()}` },
  });
  const { error } = signUp
    ? await client.auth.signUp({ email, password })
    : await client.auth.signInWithPassword({ email, password });
  if (error) throw error;
  return client;
}

describe.skipIf(!standin)("account operations against the stand-in", () => {
  const email = `carol-${run}@example.com`;
  let other: SupabaseClient;
  let elsewhere: SupabaseClient;
  const mine = [crypto.randomUUID(), crypto.randomUUID()];

  beforeAll(async () => {
    vi.stubEnv("VITE_CLOUD_URL", standin!.url);
    vi.stubEnv("VITE_CLOUD_PUBLISHABLE_KEY", standin!.publishableKey);
    localStorage.clear();
    [auth, actions, cloud] = await Promise.all([import("./accountAuth"), import("./accountActions"), import("./index")]);
    other = await installation(`dave-${run}@example.com`, true);
  });

  // One installation across the steps: its local storage (session, device id) and store carry over.
  let storage: Array<[string, string]> = [];
  let signedIn = { isAuthenticated: false, userEmail: null as string | null };
  afterEach(() => {
    storage = Object.keys(localStorage).map((key) => [key, localStorage.getItem(key) ?? ""]);
    const { isAuthenticated, userEmail } = useAppStore.getState();
    signedIn = { isAuthenticated, userEmail };
  });
  beforeEach(() => {
    for (const [key, value] of storage) localStorage.setItem(key, value);
    useAppStore.setState(signedIn);
  });

  afterAll(async () => {
    await cloud?.cloudClient.removeAllChannels();
    vi.unstubAllEnvs();
  });

  it("creates the account with an immediate session and signs the store in", async () => {
    expect(await auth.createAccountWithEmail(email, password)).toBe("signed-in");
    expect(useAppStore.getState()).toMatchObject({ isAuthenticated: true, userEmail: email });
    expect((await cloud.getCloudSession())?.user.email).toBe(email);
  });

  it("a second creation with the same address fails with the service's text", async () => {
    const fresh = createClient(standin!.url, standin!.publishableKey, { auth: { persistSession: false, storageKey: `fresh-${run}-${Math.random()}` } });
    await expect(auth.createAccountWithEmail(email, "another-password", fresh.auth)).rejects.toThrow(/already registered/i);
  });

  it("lists this installation among the devices, marked current", async () => {
    await cloud.registerDevice();
    const devices = await cloud.fetchDevices();
    expect(devices).toHaveLength(1);
    expect(devices[0]).toMatchObject({ id: localStorage.getItem(cloud.DEVICE_ID_KEY), isCurrent: true });
  });

  it("exports every column of the user's own servers only", async () => {
    for (const id of mine) await cloud.upsertServer(makeServer({ id, name: `mine-${id.slice(0, 4)}` }));
    const { error } = await other.from("servers").insert({ id: crypto.randomUUID(), name: "not-mine", host: "10.9.9.9" });
    expect(error).toBeNull();
    const rows = await actions.fetchExportRows();
    expect(rows.map((r) => r.id).sort()).toEqual([...mine].sort());
    const userId = (await cloud.getCloudSession())!.user.id;
    expect(rows.every((r) => r.user_id === userId && "updated_at" in r && "order_index" in r)).toBe(true);
  });

  it("signing out ends this installation's session only", async () => {
    elsewhere = await installation(email, false);
    await actions.signOutThisInstallation();
    expect(useAppStore.getState()).toMatchObject({ isAuthenticated: false, userEmail: null });
    expect(await cloud.getCloudSession()).toBeNull();
    // The other installation keeps its session and can still renew it.
    const { error } = await elsewhere.auth.refreshSession();
    expect(error).toBeNull();
  });

  it("signs in again with the password", async () => {
    expect(await auth.signInWithEmail(email, password)).toBe("signed-in");
    expect(useAppStore.getState()).toMatchObject({ isAuthenticated: true, userEmail: email });
  });

  it("deleting the account removes its rows, its stored passwords and the session; others' rows stay", async () => {
    const unsynced = makeServer({ id: crypto.randomUUID() });
    useAppStore.getState().setServers([unsynced]);
    fakeHost.answer("keychain_delete", null);
    const reload = vi.fn();
    await actions.deleteAccount({ ...actions.cloudDeleteSteps, reload });

    expect(fakeHost.callsOf("keychain_delete").map((c) => c.key).sort()).toEqual([...mine, unsynced.id].sort());
    expect(fakeHost.callsOf("keychain_delete")[0]!.service).toMatch(/^vintral\.server\.password\./);
    expect(reload).toHaveBeenCalledTimes(1);
    expect(await cloud.getCloudSession()).toBeNull();

    // The other installation of the deleted account finds none of its rows any more.
    for (const table of ["servers", "devices", "server_groups", "user_settings"]) {
      const { data } = await elsewhere.from(table).select("*");
      expect(data ?? []).toEqual([]);
    }
    const { error } = await createClient(standin!.url, standin!.publishableKey, { auth: { persistSession: false, storageKey: `fresh-${run}-${Math.random()}` } }).auth.signInWithPassword({
      email,
      password,
    });
    expect(error).not.toBeNull();
    const { data: theirs } = await other.from("servers").select("name");
    expect(theirs).toEqual([{ name: "not-mine" }]);
  });
});
