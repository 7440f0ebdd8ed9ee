import { describe, expect, it, vi } from "vitest";
import type { Server } from "../inventory/records";
import { makeServer } from "../test/records";
import { FLUSH_WAIT_MS, PendingWrites, WRITE_DROPPED } from "./pendingWrites";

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
