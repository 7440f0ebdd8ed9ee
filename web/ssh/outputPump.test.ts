import { describe, expect, it } from "vitest";
import { FIRST_JOINED_WRITE, MAX_WRITE, MIN_JOINED_WRITE, createOutputPump } from "./outputPump";

/** An emulator stand-in that parses a write only when the test says so. */
function slowEmulator() {
  const pending: { data: string; parsed: () => void }[] = [];
  const parsedText: string[] = [];
  return {
    write: (data: string, parsed: () => void) => pending.push({ data, parsed }),
    inFlight: () => pending.reduce((sum, w) => sum + w.data.length, 0),
    writesInFlight: () => pending.length,
    /** Parses the oldest write; returns its size. */
    parseOne() {
      const next = pending.shift()!;
      parsedText.push(next.data);
      next.parsed();
      return next.data.length;
    },
    parseAll() {
      while (pending.length > 0) this.parseOne();
    },
    text: () => parsedText.join(""),
  };
}

/** Numbered chunks of exactly CHUNK characters, as the host sends them under load. */
const CHUNK = 4096;
const chunk = (i: number) => `${String(i).padStart(6, "0")}:${"x".repeat(CHUNK - 8)}\n`;

describe("output flow control", () => {
  it("keeps a burst far beyond the emulator's buffer, in order, one write at a time", () => {
    const emulator = slowEmulator();
    const pump = createOutputPump(emulator.write);
    const chunks = Array.from({ length: 3000 }, (_, i) => `${String(i).padStart(6, "0")}:${"x".repeat(4089)}\n`);

    for (const chunk of chunks) pump.push(chunk);
    expect(emulator.writesInFlight()).toBe(1);
    expect(emulator.inFlight()).toBeLessThanOrEqual(MAX_WRITE);
    expect(pump.waiting).toBe(chunks.join("").length - chunks[0]!.length);

    emulator.parseAll();
    expect(pump.waiting).toBe(0);
    expect(emulator.text()).toBe(chunks.join(""));
  });

  it("writes straight through while the emulator keeps up, and nothing after close", () => {
    const emulator = slowEmulator();
    const pump = createOutputPump(emulator.write);
    pump.push("a");
    pump.push("");
    pump.push("b");
    emulator.parseAll();
    expect(emulator.text()).toBe("ab");
    pump.close();
    pump.push("c");
    emulator.parseAll();
    expect(emulator.text()).toBe("ab");
  });

  it.each([
    // round time of every joined write, and where the joined writes end up
    { roundMs: 10, settlesAt: MAX_WRITE, note: "a fast page grows them, doubling at most, to the largest" },
    { roundMs: 100, settlesAt: FIRST_JOINED_WRITE, note: "rounds on target keep the size" },
    { roundMs: 1000, settlesAt: MIN_JOINED_WRITE, note: "a slow page shrinks them to the smallest" },
  ])("sizes joined writes by how long they take: $note", ({ roundMs, settlesAt }) => {
    let clock = 0;
    const emulator = slowEmulator();
    const pump = createOutputPump(emulator.write, () => clock);
    const chunks = Array.from({ length: 6000 }, (_, i) => chunk(i));
    for (const c of chunks) pump.push(c);

    const sizes: number[] = [];
    emulator.parseOne(); // the first chunk went out alone
    for (let round = 0; round < 12; round++) {
      clock += roundMs;
      sizes.push(emulator.parseOne());
    }
    for (let i = 1; i < sizes.length; i++) expect(sizes[i]!).toBeLessThanOrEqual(2 * sizes[i - 1]! + CHUNK);
    expect(sizes.at(-1)!).toBeLessThanOrEqual(settlesAt);
    expect(sizes.at(-1)!).toBeGreaterThan(settlesAt - CHUNK);

    emulator.parseAll();
    expect(emulator.text()).toBe(chunks.join(""));
  });

  it("after a flood, a lone echo is written at once", () => {
    const emulator = slowEmulator();
    const pump = createOutputPump(emulator.write);
    for (let i = 0; i < 50; i++) pump.push(chunk(i));
    emulator.parseAll();
    pump.push("$ ");
    expect(emulator.writesInFlight()).toBe(1);
    expect(emulator.parseOne()).toBe(2);
  });
});
