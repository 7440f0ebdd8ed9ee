import { describe, expect, it } from "vitest";
import { ACK_STEP, MAX_WRITE, MIN_JOINED_WRITE, createOutputPump } from "./outputPump";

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
  it("holds no more than the host's budget during a flood, and never leaves the host waiting", () => {
    // The host's side, as it reads a shell: it emits while less than HIGH is unacknowledged, and
    // once held back it reads again only when the page has brought that down to LOW.
    const HIGH = 2 * 1024 * 1024;
    const LOW = 1024 * 1024;
    const emulator = slowEmulator();
    let unacknowledged = 0;
    let acknowledgements = 0;
    const pump = createOutputPump(emulator, {
      acknowledge: (chars) => {
        acknowledgements++;
        unacknowledged -= chars;
      },
    });
    const total = 3000; // 12 MB of numbered chunks
    let next = 0;
    let paused = false;
    let mostHeld = 0;
    for (let turn = 0; next < total || emulator.writesInFlight() > 0; turn++) {
      expect(turn).toBeLessThan(100_000); // a host left waiting for an acknowledgement would loop here
      paused = unacknowledged >= (paused ? LOW + 1 : HIGH);
      while (!paused && next < total && unacknowledged < HIGH) {
        pump.push(chunk(next++));
        unacknowledged += CHUNK;
      }
      mostHeld = Math.max(mostHeld, pump.waiting + emulator.inFlight());
      if (emulator.writesInFlight() > 0) emulator.parseOne();
    }
    expect(mostHeld).toBeLessThanOrEqual(HIGH);
    expect(emulator.text()).toBe(Array.from({ length: total }, (_, i) => chunk(i)).join(""));
    expect(acknowledgements).toBeGreaterThan(0);
    expect(unacknowledged).toBeLessThan(ACK_STEP);
  });

  it("acknowledges only output from the host, not text of its own", () => {
    const emulator = slowEmulator();
    const acknowledged: number[] = [];
    const pump = createOutputPump(emulator, { acknowledge: (chars) => acknowledged.push(chars) });
    pump.push("x".repeat(ACK_STEP), false); // the scrollback of a re-attach, a notice
    emulator.parseAll();
    expect(acknowledged).toEqual([]);
    pump.push("y".repeat(ACK_STEP - 1));
    pump.push("z", false);
    pump.push("w");
    emulator.parseAll();
    expect(acknowledged).toEqual([ACK_STEP]);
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
    const pump = createOutputPump(emulator, { now: () => clock });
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
