import { describe, expect, it } from "vitest";
import { MAX_WRITE, MIN_JOINED_WRITE, createOutputPump } from "./outputPump";

/** An emulator stand-in that parses a write only when the test says so, taking `parseMs` for it. */
function slowEmulator() {
  const pending: { data: string; timed: boolean; parsed: (parseMs: number) => void }[] = [];
  const parsedText: string[] = [];
  return {
    write: (data: string, parsed: () => void) => pending.push({ data, timed: false, parsed }),
    writeTimed: (data: string, parsed: (parseMs: number) => void) => pending.push({ data, timed: true, parsed }),
    /** Whether the oldest write in flight is a timed one. */
    nextIsTimed: () => pending[0]!.timed,
    inFlight: () => pending.reduce((sum, w) => sum + w.data.length, 0),
    writesInFlight: () => pending.length,
    /** Parses the oldest write; returns its size. */
    parseOne(parseMs = 1) {
      const next = pending.shift()!;
      parsedText.push(next.data);
      next.parsed(parseMs);
      return next.data.length;
    },
    parseAll() {
      while (pending.length > 0) this.parseOne();
    },
    text: () => parsedText.join(""),
  };
}

/** Numbered chunks of exactly CHUNK characters, so a reordering or a loss shows. */
const CHUNK = 4096;
const chunk = (i: number) => `${String(i).padStart(6, "0")}:${"x".repeat(CHUNK - 8)}\n`;

describe("output flow control", () => {
  it("keeps a burst far beyond the emulator's buffer, in order, one write at a time", () => {
    const emulator = slowEmulator();
    const pump = createOutputPump(emulator);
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
    const pump = createOutputPump(emulator);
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
    // how fast the page parses (characters per ms), how long it spends on other things between
    // two writes (frames, events), and the joined write that gives about that much to parsing
    { rate: 20_000, otherMs: 0, settlesAt: 20_000 * 12, note: "a page that draws quickly parses at most 12 ms at a time" },
    { rate: 20_000, otherMs: 22, settlesAt: 20_000 * 22, note: "slow frames let parsing take as long as they do" },
    { rate: 20_000, otherMs: 400, settlesAt: 20_000 * 30, note: "but never more than 30 ms" },
    { rate: 200_000, otherMs: 30, settlesAt: MAX_WRITE, note: "a fast parser is held to the largest write" },
    { rate: 200, otherMs: 30, settlesAt: MIN_JOINED_WRITE, note: "a very slow one to the smallest" },
  ])("sizes joined writes by their parse time: $note", ({ rate, otherMs, settlesAt }) => {
    let clock = 0;
    const emulator = slowEmulator();
    const pump = createOutputPump(emulator, () => clock);
    const chunks = Array.from({ length: 6000 }, (_, i) => chunk(i));
    for (const c of chunks) pump.push(c);

    const sizes: number[] = [];
    const parseNext = () => {
      const parseMs = emulator.inFlight() / rate;
      clock += otherMs + parseMs;
      return emulator.parseOne(parseMs);
    };
    expect(emulator.nextIsTimed()).toBe(false); // the first chunk went out alone and says nothing about the size
    parseNext();
    expect(emulator.nextIsTimed()).toBe(true);
    for (let round = 0; round < 12; round++) sizes.push(parseNext());
    for (let i = 1; i < sizes.length; i++) expect(sizes[i]!).toBeLessThanOrEqual(2 * sizes[i - 1]! + CHUNK);
    expect(Math.abs(sizes.at(-1)! - settlesAt)).toBeLessThan(2 * CHUNK);
    expect(Math.max(...sizes)).toBeLessThanOrEqual(MAX_WRITE);

    emulator.parseAll();
    expect(emulator.text()).toBe(chunks.join(""));
  });

  it("after a flood, a lone echo is written at once", () => {
    const emulator = slowEmulator();
    const pump = createOutputPump(emulator);
    for (let i = 0; i < 50; i++) pump.push(chunk(i));
    emulator.parseAll();
    pump.push("$ ");
    expect(emulator.writesInFlight()).toBe(1);
    // Untimed, so the emulator parses it at once rather than on the page's next turn.
    expect(emulator.nextIsTimed()).toBe(false);
    expect(emulator.parseOne()).toBe(2);
  });
});
