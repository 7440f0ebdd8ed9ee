import { describe, expect, it } from "vitest";
import { HIGH_WATER, createOutputPump } from "./outputPump";

/** An emulator stand-in that parses a write only when the test says so. */
function slowEmulator() {
  const pending: { data: string; parsed: () => void }[] = [];
  const parsedText: string[] = [];
  return {
    write: (data: string, parsed: () => void) => pending.push({ data, parsed }),
    inFlight: () => pending.reduce((sum, w) => sum + w.data.length, 0),
    parseAll() {
      while (pending.length > 0) {
        const next = pending.shift()!;
        parsedText.push(next.data);
        next.parsed();
      }
    },
    text: () => parsedText.join(""),
  };
}

describe("output flow control", () => {
  it("keeps a burst far beyond the emulator's buffer, in order, without overfilling it", () => {
    const emulator = slowEmulator();
    const pump = createOutputPump(emulator.write);
    const chunks = Array.from({ length: 3000 }, (_, i) => `${String(i).padStart(6, "0")}:${"x".repeat(4089)}\n`);

    for (const chunk of chunks) pump.push(chunk);
    expect(emulator.inFlight()).toBeLessThan(HIGH_WATER + 4096);
    expect(pump.waiting).toBeGreaterThan(0);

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
});
