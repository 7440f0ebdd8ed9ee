import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeHost } from "../../test/fakeHost";
import { makeStats } from "./statsFixtures";
import type { ServerStats } from "./serverStats";
import { useServerStats } from "./useServerStats";

/** Lets the fake host's answers arrive, then moves the clock by `ms`. */
async function advance(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** Answers held back until the test releases them, one per call, in call order. */
function heldAnswers() {
  const pending: { id: unknown; resolve(value: ServerStats): void; reject(error: unknown): void }[] = [];
  fakeHost.on(
    "ssh_get_stats",
    (args) => new Promise<ServerStats>((resolve, reject) => pending.push({ id: args.id, resolve, reject })),
  );
  return pending;
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("useServerStats", () => {
  it.each([
    ["an answer", () => fakeHost.answer("ssh_get_stats", makeStats({ cpu_percent: 40 })), { cpu: 40, error: null }],
    ["a rejection", () => fakeHost.fail("ssh_get_stats", "Session not found"), { cpu: undefined, error: "Session not found" }],
  ])("is loading until the first poll ends with %s", async (_, setUp, expected) => {
    setUp();
    const { result } = renderHook(() => useServerStats("s1"));
    expect(result.current.isLoading).toBe(true);
    await advance();
    expect(result.current.isLoading).toBe(false);
    expect(result.current.stats?.cpu_percent).toBe(expected.cpu);
    expect(result.current.error).toBe(expected.error);
    expect(fakeHost.callsOf("ssh_get_stats")).toEqual([{ id: "s1" }]);
  });

  it("polls every interval and keeps the last 20 processor figures, null counting as 0", async () => {
    let n = 0;
    fakeHost.on("ssh_get_stats", () => makeStats({ cpu_percent: ++n === 25 ? null : n }));
    const { result } = renderHook(() => useServerStats("s1", 2000));
    await advance();
    for (let i = 1; i < 25; i++) await advance(2000);
    expect(fakeHost.callsOf("ssh_get_stats")).toHaveLength(25);
    expect(result.current.history).toEqual([...Array.from({ length: 19 }, (_, i) => i + 6), 0]);
  });

  it("a rejected poll keeps the last figures and history", async () => {
    fakeHost.answer("ssh_get_stats", makeStats({ cpu_percent: 7 }));
    const { result } = renderHook(() => useServerStats("s1"));
    await advance();
    fakeHost.fail("ssh_get_stats", "Session not found");
    await advance(3000);
    expect(result.current).toMatchObject({ history: [7], error: "Session not found", isLoading: false });
    expect(result.current.stats?.cpu_percent).toBe(7);
  });

  it("skips a tick while the previous poll is unanswered", async () => {
    const pending = heldAnswers();
    renderHook(() => useServerStats("s1"));
    await advance();
    await advance(3000);
    await advance(3000);
    expect(pending).toHaveLength(1);

    pending[0]!.resolve(makeStats());
    await advance();
    await advance(3000);
    expect(pending).toHaveLength(2);
  });

  it("shows loading again for a new id, drops the old id's late answer and continues the history", async () => {
    const pending = heldAnswers();
    const { result, rerender } = renderHook(({ id }) => useServerStats(id), { initialProps: { id: "s1" } });
    await advance();
    pending[0]!.resolve(makeStats({ cpu_percent: 10 }));
    await advance();
    await advance(3000);
    expect(pending.map((p) => p.id)).toEqual(["s1", "s1"]);

    // The second poll of s1 is still out when the view moves to s2, which polls at once.
    rerender({ id: "s2" });
    expect(result.current.isLoading).toBe(true);
    await advance();
    expect(pending.map((p) => p.id)).toEqual(["s1", "s1", "s2"]);
    pending[1]!.resolve(makeStats({ cpu_percent: 99, os: "old server" }));
    await advance();
    expect(result.current.isLoading).toBe(true);
    expect(result.current.stats?.os).not.toBe("old server");
    expect(result.current.history).toEqual([10]);

    pending[2]!.resolve(makeStats({ cpu_percent: 20 }));
    await advance();
    expect(result.current.isLoading).toBe(false);
    expect(result.current.history).toEqual([10, 20]);
  });

  it("a null id clears the figures and polls nothing; unmounting stops the timer", async () => {
    fakeHost.answer("ssh_get_stats", makeStats());
    const { result, rerender, unmount } = renderHook(({ id }: { id: string | null }) => useServerStats(id), {
      initialProps: { id: "s1" as string | null },
    });
    await advance();
    rerender({ id: null });
    await advance(9000);
    expect(result.current).toEqual({ stats: null, history: [], isLoading: false, error: null });
    expect(fakeHost.callsOf("ssh_get_stats")).toHaveLength(1);

    rerender({ id: "s2" });
    await advance();
    unmount();
    await advance(9000);
    expect(fakeHost.callsOf("ssh_get_stats")).toEqual([{ id: "s1" }, { id: "s2" }]);
  });
});
