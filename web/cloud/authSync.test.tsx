import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SAMPLE_SERVERS, seedSampleData } from "../inventory/sampleData";
import { useAppStore } from "../shell/store";
import { makeGroup, makeServer } from "../test/records";
import { resetAppStore } from "../test/store";
import { setAuthResolution, useAuthResolution } from "./authResolution";
import { REALTIME_DEBOUNCE_MS, startAuthSync, SYNC_INTERVAL_MS, type AuthSyncDeps } from "./authSync";
import type { InventoryChange } from "./realtime";
import type { CloudAuthEvent, CloudSession } from "./session";
import { useDemoSeed } from "./useDemoSeed";

function session(id = "user-1", email: string | null = "ada@example.com"): CloudSession {
  return { user: email === null ? { id } : { id, email } } as unknown as CloudSession;
}

/** A cloud whose session and auth events the test drives. */
function fakeCloud(stored: CloudSession | null) {
  let current = stored;
  let handler: ((event: CloudAuthEvent, session: CloudSession | null) => void) | null = null;
  const realtime: Array<(change?: InventoryChange) => void> = [];
  const deps = {
    getSession: vi.fn(async () => current),
    onAuthChange: vi.fn((h: typeof handler) => {
      handler = h;
      return { unsubscribe: vi.fn(() => (handler = null)) };
    }),
    subscribeChanges: vi.fn((onChange: (change?: InventoryChange) => void) => {
      realtime.push(onChange);
      return vi.fn(() => void realtime.splice(realtime.indexOf(onChange), 1));
    }),
    fullSync: vi.fn(async () => {}),
    attachAccount: vi.fn(),
    forgetAccount: vi.fn(),
  } satisfies AuthSyncDeps;
  return {
    deps,
    emit(event: CloudAuthEvent, next: CloudSession | null) {
      current = next;
      handler?.(event, next);
    },
    change(change?: InventoryChange) {
      for (const onChange of [...realtime]) onChange(change);
    },
    openChannels: () => realtime.length,
    subscribed: () => handler !== null,
  };
}

const state = () => useAppStore.getState();

/** Lets resolved promises run without moving the fake clock. */
const settle = () => act(async () => {});

describe("startAuthSync", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetAppStore();
    setAuthResolution("unknown");
  });
  afterEach(() => vi.useRealTimers());

  it("restores a stored session: account in the store, one sync, one interval and one channel", async () => {
    const cloud = fakeCloud(session("u1", null));
    const stop = startAuthSync(cloud.deps);
    await settle();

    expect(state()).toMatchObject({ isAuthenticated: true, userId: "u1", userEmail: null });
    expect(cloud.deps.fullSync).toHaveBeenCalledTimes(1);
    expect(cloud.openChannels()).toBe(1);

    cloud.emit("INITIAL_SESSION", session("u1"));
    cloud.emit("TOKEN_REFRESHED", session("u1"));
    expect(cloud.deps.fullSync).toHaveBeenCalledTimes(2);
    expect(cloud.openChannels()).toBe(1);

    await vi.advanceTimersByTimeAsync(SYNC_INTERVAL_MS);
    expect(cloud.deps.fullSync).toHaveBeenCalledTimes(3);
    await vi.advanceTimersByTimeAsync(SYNC_INTERVAL_MS);
    expect(cloud.deps.fullSync).toHaveBeenCalledTimes(4);
    stop();
  });

  it("signed out at start: nothing syncs until SIGNED_IN, which starts the background once", async () => {
    const cloud = fakeCloud(null);
    const stop = startAuthSync(cloud.deps);
    cloud.emit("INITIAL_SESSION", null);
    await settle();
    expect(cloud.deps.fullSync).not.toHaveBeenCalled();
    expect(cloud.openChannels()).toBe(0);
    await vi.advanceTimersByTimeAsync(SYNC_INTERVAL_MS * 2);
    expect(cloud.deps.fullSync).not.toHaveBeenCalled();

    cloud.emit("SIGNED_IN", session());
    expect(state()).toMatchObject({ isAuthenticated: true, userEmail: "ada@example.com", userId: "user-1" });
    expect(cloud.deps.fullSync).toHaveBeenCalledTimes(1);
    cloud.emit("SIGNED_IN", session());
    expect(cloud.openChannels()).toBe(1);
    stop();
  });

  it("a burst of realtime changes 100 ms apart syncs once, 500 ms after the last", async () => {
    const cloud = fakeCloud(session());
    const stop = startAuthSync(cloud.deps);
    await settle();
    cloud.deps.fullSync.mockClear();

    for (let i = 0; i < 10; i++) {
      cloud.change();
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(cloud.deps.fullSync).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(REALTIME_DEBOUNCE_MS - 100 - 1);
    expect(cloud.deps.fullSync).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(cloud.deps.fullSync).toHaveBeenCalledTimes(1);
    stop();
  });

  it("sign-out clears the account and lists, forgets its syncs and writes, and stops the background", async () => {
    resetAppStore({ servers: [makeServer()], groups: [makeGroup()] });
    const cloud = fakeCloud(session());
    const stop = startAuthSync(cloud.deps);
    await settle();
    cloud.change();

    cloud.emit("SIGNED_OUT", null);
    expect(state()).toMatchObject({
      isAuthenticated: false,
      userEmail: null,
      userId: null,
      servers: [],
      groups: [],
      syncStatus: "idle",
    });
    expect(cloud.deps.forgetAccount).toHaveBeenCalled();
    expect(cloud.openChannels()).toBe(0);
    cloud.deps.fullSync.mockClear();
    await vi.advanceTimersByTimeAsync(SYNC_INTERVAL_MS * 3);
    expect(cloud.deps.fullSync).not.toHaveBeenCalled();
    stop();
  });

  it("a sign-in that arrives as a token refresh (offline at start, then back) pulls at once", async () => {
    const cloud = fakeCloud(null);
    const stop = startAuthSync(cloud.deps);
    cloud.emit("INITIAL_SESSION", null);
    await settle();
    expect(cloud.deps.forgetAccount).toHaveBeenLastCalledWith(false);

    cloud.emit("TOKEN_REFRESHED", session("u1"));
    expect(state()).toMatchObject({ isAuthenticated: true, userId: "u1" });
    expect(cloud.deps.attachAccount).toHaveBeenCalledWith("u1");
    expect(cloud.deps.fullSync).toHaveBeenCalledTimes(1);
    expect(cloud.openChannels()).toBe(1);
    cloud.emit("TOKEN_REFRESHED", session("u1"));
    expect(cloud.deps.fullSync).toHaveBeenCalledTimes(1);
    stop();
  });

  it("only an explicit sign-out discards the account's changes kept on disk", async () => {
    const cloud = fakeCloud(session("u1"));
    const stop = startAuthSync(cloud.deps);
    await settle();
    cloud.emit("INITIAL_SESSION", null);
    expect(cloud.deps.forgetAccount).toHaveBeenLastCalledWith(false);
    cloud.emit("SIGNED_IN", session("u1"));
    cloud.emit("SIGNED_OUT", null);
    expect(cloud.deps.forgetAccount).toHaveBeenLastCalledWith(true);
    stop();
  });

  it("a server added before the start-up sign-out is kept; an account's records are not", async () => {
    const cloud = fakeCloud(null);
    const stop = startAuthSync(cloud.deps);
    state().addServer(makeServer({ id: "added-at-once" }));
    cloud.emit("INITIAL_SESSION", null);
    await settle();
    expect(state().servers.map((s) => s.id)).toEqual(["added-at-once"]);

    cloud.emit("SIGNED_IN", session());
    state().setServers([makeServer({ id: "the-accounts" })]);
    cloud.emit("SIGNED_OUT", null);
    expect(state().servers).toEqual([]);
    stop();
  });

  it.each<[string, InventoryChange | undefined, boolean]>([
    ["a deletion of a server shown here", { type: "DELETE", table: "servers", id: "shown" }, true],
    ["a deletion of a group shown here", { type: "DELETE", table: "server_groups", id: "g-shown" }, true],
    ["a deletion of another account's server", { type: "DELETE", table: "servers", id: "elsewhere" }, false],
    ["a deletion without an id", { type: "DELETE", table: "servers" }, false],
    ["a server id deleted from the groups table", { type: "DELETE", table: "server_groups", id: "shown" }, false],
    ["an update of this account's row", { type: "UPDATE", table: "servers", userId: "user-1" }, true],
    ["an insert of another account's row", { type: "INSERT", table: "servers", userId: "someone-else" }, false],
    ["a channel that joined again after losing the cloud", undefined, true],
  ])("realtime: %s syncs: %s", async (_, change, syncs) => {
    resetAppStore({ servers: [makeServer({ id: "shown" })], groups: [makeGroup({ id: "g-shown" })] });
    const cloud = fakeCloud(session("user-1"));
    const stop = startAuthSync(cloud.deps);
    await settle();
    cloud.deps.fullSync.mockClear();
    cloud.change(change);
    await vi.advanceTimersByTimeAsync(REALTIME_DEBOUNCE_MS);
    expect(cloud.deps.fullSync).toHaveBeenCalledTimes(syncs ? 1 : 0);
    stop();
  });

  it("a different user signing in forgets the previous account's syncs and writes", async () => {
    const cloud = fakeCloud(session("u1"));
    const stop = startAuthSync(cloud.deps);
    await settle();
    cloud.emit("SIGNED_IN", session("u1"));
    expect(cloud.deps.forgetAccount).not.toHaveBeenCalled();
    cloud.emit("SIGNED_IN", session("u2"));
    expect(cloud.deps.forgetAccount).toHaveBeenCalledTimes(1);
    stop();
  });

  it("logs a failed sync to the console's error output", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const cloud = fakeCloud(session());
    const failure = new Error("pull failed");
    cloud.deps.fullSync.mockRejectedValue(failure);
    const stop = startAuthSync(cloud.deps);
    await settle();
    expect(error).toHaveBeenCalledWith(failure);
    stop();
  });

  it("stopping ends the subscription, the timers and the channel; late answers change nothing", async () => {
    const cloud = fakeCloud(session());
    const stop = startAuthSync(cloud.deps);
    stop();
    await settle();
    expect(cloud.subscribed()).toBe(false);
    expect(state().isAuthenticated).toBe(false);
    expect(cloud.openChannels()).toBe(0);
    await vi.advanceTimersByTimeAsync(SYNC_INTERVAL_MS);
    expect(cloud.deps.fullSync).not.toHaveBeenCalled();
  });

  it("a later interval tick without a session runs no sync", async () => {
    const cloud = fakeCloud(session());
    const stop = startAuthSync(cloud.deps);
    await settle();
    cloud.deps.fullSync.mockClear();
    cloud.deps.getSession.mockResolvedValue(null);
    await vi.advanceTimersByTimeAsync(SYNC_INTERVAL_MS);
    expect(cloud.deps.fullSync).not.toHaveBeenCalled();
    stop();
  });
});

describe("sample data", () => {
  function Seed() {
    useDemoSeed();
    return null;
  }

  beforeEach(() => {
    vi.useFakeTimers();
    resetAppStore();
    setAuthResolution("unknown");
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ["the auth event without a session comes first", true],
    ["the session check answers first", false],
  ])("is placed only once the user is known to be signed out (%s)", async (_, eventFirst) => {
    const cloud = fakeCloud(null);
    render(<Seed />);
    const stop = startAuthSync(cloud.deps);
    expect(state().servers).toEqual([]);
    if (eventFirst) act(() => cloud.emit("INITIAL_SESSION", null));
    await settle();
    if (!eventFirst) act(() => cloud.emit("INITIAL_SESSION", null));
    expect(state().servers.map((s) => s.id)).toEqual(SAMPLE_SERVERS.map((s) => s.id));
    expect(state().groups.map((g) => g.name)).toEqual(["Production", "Staging", "Development"]);
    stop();
  });

  it("is never placed for a restored session, nor into a store that already has servers", async () => {
    render(<Seed />);
    const stop = startAuthSync(fakeCloud(session()).deps);
    await settle();
    expect(state().servers).toEqual([]);
    stop();

    resetAppStore({ servers: [makeServer({ id: "mine" })] });
    setAuthResolution("unknown");
    render(<Seed />);
    act(() => setAuthResolution("signed-out"));
    expect(state().servers.map((s) => s.id)).toEqual(["mine"]);
  });

  it("is removed at sign-in before the first sync, keeping the user's own records", async () => {
    const cloud = fakeCloud(null);
    const stop = startAuthSync(cloud.deps);
    await settle();
    seedSampleData();
    act(() => state().addServer(makeServer({ id: "added-while-signed-out" })));
    let seenAtSync: string[] = [];
    cloud.deps.fullSync.mockImplementation(async () => {
      seenAtSync = state().servers.map((s) => s.id);
    });

    cloud.emit("SIGNED_IN", session());
    expect(seenAtSync).toEqual(["added-while-signed-out"]);
    expect(state().groups).toEqual([]);
    expect(useAuthResolution.getState().resolution).toBe("signed-in");
    stop();
  });
});
