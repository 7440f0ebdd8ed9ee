// @vitest-environment node
// The halo images as the engine plays them: their frames, timing and growth.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { dirname, join } from "node:path";
import { inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";

const here = dirname(fileURLToPath(import.meta.url));

interface Frame {
  delayMs: number;
  alpha: number[]; // per pixel, row by row
}

/** The frames of an animated PNG of unfiltered 8-bit RGBA rows, as make-halos.py writes them. */
function readFrames(file: string): { plays: number; size: number; frames: Frame[] } {
  const bytes = readFileSync(join(here, file));
  let offset = 8;
  let size = 0;
  let plays = -1;
  const frames: Frame[] = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const kind = bytes.toString("latin1", offset + 4, offset + 8);
    const data = bytes.subarray(offset + 8, offset + 8 + length);
    if (kind === "IHDR") size = data.readUInt32BE(0);
    if (kind === "acTL") plays = data.readUInt32BE(4);
    if (kind === "fcTL") frames.push({ delayMs: (1000 * data.readUInt16BE(20)) / (data.readUInt16BE(22) || 100), alpha: [] });
    if (kind === "IDAT" || kind === "fdAT") {
      const pixels = inflateSync(kind === "IDAT" ? data : data.subarray(4));
      const frame = frames[frames.length - 1]!;
      for (let y = 0; y < size; y++) {
        expect(pixels[y * (1 + 4 * size)]).toBe(0); // no filter
        for (let x = 0; x < size; x++) frame.alpha.push(pixels[y * (1 + 4 * size) + 1 + 4 * x + 3]!);
      }
    }
    offset += 12 + length;
  }
  return { plays, size, frames };
}

describe.each(["halo-green.png", "halo-amber.png"])("%s", (file) => {
  const { plays, size, frames } = readFrames(file);

  it("loops for ever over 2 s in few frames", () => {
    expect(plays).toBe(0);
    expect(frames.length).toBeLessThanOrEqual(8);
    expect(frames.reduce((sum, frame) => sum + frame.delayMs, 0)).toBe(2000);
  });

  it("starts bare, then widens and fades", () => {
    const covered = frames.map((frame) => frame.alpha.filter((a) => a > 0).length);
    const strongest = frames.map((frame) => Math.max(...frame.alpha));
    expect(covered[0]).toBe(0);
    for (let i = 1; i < frames.length; i++) expect(covered[i]).toBeGreaterThan(covered[i - 1]!);
    // Once the ring is a whole pixel wide, every frame is fainter than the one before; the last is
    // nearly gone, so the jump back to the bare first frame does not show.
    for (let i = 3; i < frames.length; i++) expect(strongest[i]).toBeLessThan(strongest[i - 1]!);
    expect(strongest[frames.length - 1]).toBeLessThanOrEqual(0.1 * 255);
    // The dot itself is never covered.
    const centre = Math.floor(size / 2) * size + Math.floor(size / 2);
    expect(frames.every((frame) => frame.alpha[centre] === 0)).toBe(true);
  });

  it("spends its time at the slow ends of the curve, not its fast middle", () => {
    const delays = frames.map((frame) => frame.delayMs);
    const middle = delays[Math.floor(delays.length / 2)]!;
    expect(delays[0]).toBeGreaterThan(middle);
    expect(delays[delays.length - 1]).toBeGreaterThan(middle);
  });
});
