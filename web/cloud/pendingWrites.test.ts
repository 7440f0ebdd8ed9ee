import { describe, expect, it, vi } from "vitest";
import type { Server } from "../inventory/records";
import { makeServer } from "../test/records";
import { FLUSH_WAIT_MS, localPendingStorage, PendingWrites, WRITE_DROPPED } from "./pendingWrites";

function controlledWriter() {
  const calls: Array<{ server: Server; done: (error?: unknown) => void }> = [];
  const writer = {
    upsertServer: vi.fn(
      (server: Server) =>
        new Promise<void>((resolve, reject) => {
          calls.push({ server, done: (error) => (error === undefined ? resolve() : reject(error)) });
        }),
    ),
    deleteServer: vi.fn(async () => {}),
    upsertGroup: vi.fn(async () => {}),
  };
  return { writer, calls };
}

describe("PendingWrites", () => {
  it("sends one write per record at a time and then only the latest waiting change", async () => {
    const { writer, calls } = controlledWriter();
    const pending = new PendingWrites(writer);
    const first = pending.enqueue({ kind: "server", server: makeServer({ name: "a" }) });
    const second = pending.enqueue({ kind: "server", server: makeServer({ name: "b" }) });
    const third = pending.enqueue({ kind: "server", server: makeServer({ name: "c" }) });
    expect(calls).toHaveLength(1);

    calls[0]!.done();
    expect(await first).toEqual({ landed: true });
    await vi.waitFor(() => expect(calls).toHaveLength(2));
    expect(calls[1]!.server.name).toBe("c");
    calls[1]!.done();
    expect(await second).toEqual({ landed: true });
    expect(await third).toEqual({ landed: true });
    expect(pending.size).toBe(0);
  });

  it("keeps a failed write until a flush lands it", async () => {
    const { writer, calls } = controlledWriter();
    const pending = new PendingWrites(writer);
    const outcome = pending.enqueue({ kind: "server", server: makeServer() });
    const error = new Error("offline");
    calls[0]!.done(error);
    expect(await outcome).toEqual({ landed: false, error });
    expect(pending.overlayServers([])).toEqual([makeServer()]);

    const flushed = pending.flush();
    await vi.waitFor(() => expect(calls).toHaveLength(2));
    calls[1]!.done();
    expect(await flushed).toEqual([]);
    expect(pending.size).toBe(0);
    expect(pending.overlayServers([])).toEqual([]);
  });

  it("a change queued right after a failure is sent, not stranded", async () => {
    const { writer, calls } = controlledWriter();
    const pending = new PendingWrites(writer);
    const failed = pending.enqueue({ kind: "server", server: makeServer({ name: "a" }) });
    calls[0]!.done(new Error("offline"));
    await failed;
    void pending.enqueue({ kind: "server", server: makeServer({ name: "b" }) });
    expect(calls).toHaveLength(2);
    expect(calls[1]!.server.name).toBe("b");
  });

  it("clear forgets everything and settles waiting callers as dropped", async () => {
    const { writer, calls } = controlledWriter();
    const pending = new PendingWrites(writer);
    const outcome = pending.enqueue({ kind: "server", server: makeServer() });
    pending.clear();
    expect(await outcome).toEqual({ landed: false, error: WRITE_DROPPED });
    calls[0]!.done(new Error("late"));
    expect(pending.size).toBe(0);
    expect(await pending.flush()).toEqual([]);
  });

  it("a flush waits for a hanging write only so long, and keeps it pending", async () => {
    vi.useFakeTimers();
    try {
      const { writer } = controlledWriter();
      const pending = new PendingWrites(writer);
      void pending.enqueue({ kind: "server", server: makeServer() });
      let flushed = false;
      void pending.flush().then(() => (flushed = true));
      await vi.advanceTimersByTimeAsync(FLUSH_WAIT_MS - 1);
      expect(flushed).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(flushed).toBe(true);
      expect(pending.overlayServers([])).toEqual([makeServer()]);
    } finally {
      vi.useRealTimers();
    }
  });
});

/** A cloud error as the table client gives it, with the answer's status. */
function cloudError(status: number, code: string, message: string) {
  return Object.assign(new Error(message), { code, status });
}

describe("writes the cloud refuses", () => {
  it.each([
    ["a value the database rejects (400)", cloudError(400, "22003", 'value "99999999999" is out of range for type integer'), true],
    ["a row owned by another account (403)", cloudError(403, "42501", "new row violates row-level security policy"), true],
    ["a conflict (409)", cloudError(409, "23505", "duplicate key"), true],
    ["an expired session (401)", cloudError(401, "PGRST301", "JWT expired"), false],
    ["a session the gateway rejects (403)", cloudError(403, "PGRST303", "JWT invalid"), false],
    ["throttling (429)", cloudError(429, "", "Too many requests"), false],
    ["a server error (500)", cloudError(500, "XX000", "internal error"), false],
    ["no answer at all", cloudError(0, "", "TypeError: fetch failed"), false],
  ])("%s", async (_, error, refused) => {
    const { writer, calls } = controlledWriter();
    const onRefusalsChange = vi.fn();
    const pending = new PendingWrites(writer, { onRefusalsChange });
    const outcome = pending.enqueue({ kind: "server", server: makeServer({ id: "s1", name: "web-01" }) });
    calls[0]!.done(error);
    expect(await outcome).toMatchObject({ landed: false, error });

    // A refused write is not sent again by a flush; a passing failure is.
    const flushed = pending.flush();
    await Promise.resolve();
    expect(calls).toHaveLength(refused ? 1 : 2);
    if (!refused) calls[1]!.done();
    expect((await flushed).map((failure) => failure.refused)).toEqual(refused ? [true] : []);
    expect(pending.refusals()).toEqual(refused ? [{ kind: "server", id: "s1", name: "web-01", reason: error.message }] : []);
    expect(onRefusalsChange).toHaveBeenCalledTimes(refused ? 1 : 0);
  });

  it("stays on screen until the record is saved again, and the corrected save goes out and clears the mark", async () => {
    const { writer, calls } = controlledWriter();
    const onRefusalsChange = vi.fn();
    const pending = new PendingWrites(writer, { onRefusalsChange });
    const bad = makeServer({ id: "s1", port: 99_999_999_999 });
    void pending.enqueue({ kind: "server", server: bad });
    calls[0]!.done(cloudError(400, "22003", "out of range"));
    await vi.waitFor(() => expect(pending.refusals()).toHaveLength(1));
    expect(pending.overlayServers([makeServer({ id: "s1" })])).toEqual([bad]);

    const fixed = pending.enqueue({ kind: "server", server: makeServer({ id: "s1", port: 22 }) });
    expect(calls).toHaveLength(2);
    expect(pending.refusals()).toEqual([]);
    calls[1]!.done();
    expect(await fixed).toEqual({ landed: true });
    expect(pending.size).toBe(0);
    expect(onRefusalsChange.mock.calls.map(([refusals]) => refusals.length)).toEqual([1, 0]);
  });
});

describe("sending only while signed in", () => {
  it("asks at the moment of sending; a write held back stays pending and goes out later", async () => {
    const { writer, calls } = controlledWriter();
    let signedIn = false;
    const pending = new PendingWrites(writer, { mayWrite: () => signedIn });
    const outcome = pending.enqueue({ kind: "server", server: makeServer() });
    expect(await outcome).toMatchObject({ landed: false, error: new Error("Not authenticated") });
    expect(calls).toHaveLength(0);

    signedIn = true;
    const flushed = pending.flush();
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    calls[0]!.done();
    expect(await flushed).toEqual([]);
  });

  it("a write that never answers fails at its time limit and is tried again at the next flush", async () => {
    vi.useFakeTimers();
    try {
      const { writer, calls } = controlledWriter();
      const pending = new PendingWrites(writer, { writeTimeoutMs: 1000 });
      const outcome = pending.enqueue({ kind: "server", server: makeServer({ name: "stuck" }) });
      await vi.advanceTimersByTimeAsync(1000);
      expect(await outcome).toMatchObject({ landed: false, error: { message: 'The cloud did not answer the write of server "stuck" within 1 s' } });

      const flushed = pending.flush();
      await vi.advanceTimersByTimeAsync(0);
      expect(calls).toHaveLength(2);
      calls[1]!.done();
      expect(await flushed).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("pending writes kept on disk", () => {
  const KEY = "test.pending";

  it("a change not yet taken survives a restart and is sent after the account signs in again", async () => {
    const before = controlledWriter();
    const first = new PendingWrites(before.writer, { storage: localPendingStorage(KEY) });
    first.attach("u1");
    void first.enqueue({ kind: "server", server: makeServer({ id: "s1", name: "edited offline" }) });
    before.calls[0]!.done(new Error("fetch failed"));

    // A new start: nothing in memory, the same local storage.
    const after = controlledWriter();
    const second = new PendingWrites(after.writer, { storage: localPendingStorage(KEY) });
    second.attach("u2");
    expect(second.size).toBe(0);
    second.attach("u1");
    expect(second.overlayServers([]).map((s) => s.name)).toEqual(["edited offline"]);

    const flushed = second.flush();
    await vi.waitFor(() => expect(after.calls).toHaveLength(1));
    expect(after.calls[0]!.server.name).toBe("edited offline");
    after.calls[0]!.done();
    expect(await flushed).toEqual([]);
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it("keeps a refusal with its reason, so it is not sent again after a restart either", async () => {
    const { writer, calls } = controlledWriter();
    const first = new PendingWrites(writer, { storage: localPendingStorage(KEY) });
    first.attach("u1");
    void first.enqueue({ kind: "server", server: makeServer({ id: "s1", name: "web-01" }) });
    calls[0]!.done(cloudError(400, "22003", "out of range"));
    await vi.waitFor(() => expect(first.refusals()).toHaveLength(1));

    const second = new PendingWrites(writer, { storage: localPendingStorage(KEY) });
    second.attach("u1");
    await second.flush();
    expect(calls).toHaveLength(1);
    expect(second.refusals()).toEqual([{ kind: "server", id: "s1", name: "web-01", reason: "out of range" }]);
  });

  it("losing the session keeps the changes on disk; signing out discards them", () => {
    const { writer } = controlledWriter();
    const pending = new PendingWrites(writer, { storage: localPendingStorage(KEY) });
    pending.attach("u1");
    void pending.enqueue({ kind: "server", server: makeServer({ id: "s1" }) });
    pending.detach(false);
    expect(pending.size).toBe(0);
    pending.attach("u1");
    expect(pending.size).toBe(1);
    pending.detach(true);
    pending.attach("u1");
    expect(pending.size).toBe(0);
  });

  it.each([
    ["not JSON", "{oops"],
    ["a list", "[1,2]"],
    ["entries of the wrong shape", JSON.stringify({ u1: [{ write: { kind: "server" } }, { write: { kind: "nuke", id: "x" } }, 7] })],
  ])("unreadable contents (%s) count as none", (_, text) => {
    localStorage.setItem(KEY, text);
    const pending = new PendingWrites(controlledWriter().writer, { storage: localPendingStorage(KEY) });
    pending.attach("u1");
    expect(pending.size).toBe(0);
  });
});
