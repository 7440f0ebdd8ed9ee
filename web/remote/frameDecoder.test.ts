import { afterEach, describe, expect, it, vi } from "vitest";
import { createFrameBuffers, decodeBase64Into, drawFrame } from "./frameDecoder";

const bytes = (length: number) => Uint8Array.from({ length }, (_, i) => (i * 37 + 11) & 0xff);
const base64 = (data: Uint8Array) => Buffer.from(data).toString("base64");

type Native = (this: Uint8Array, text: string) => { read: number; written: number };

// Node 20 lacks the engine decoder; a stand-in with its contract (stops when the target is full,
// throws on bad input) exercises that path.
function installNativeDecoder(): void {
  const native: Native = function (this: Uint8Array, text: string) {
    if (!/^[A-Za-z0-9+/]*={0,2}$/.test(text)) throw new SyntaxError("bad base64");
    const decoded = Buffer.from(text, "base64");
    const written = Math.min(decoded.length, this.length);
    this.set(decoded.subarray(0, written));
    return { read: written === decoded.length ? text.length : Math.floor(written / 3) * 4, written };
  };
  Object.defineProperty(Uint8Array.prototype, "setFromBase64", { configurable: true, writable: true, value: native });
}

afterEach(() => {
  delete (Uint8Array.prototype as { setFromBase64?: unknown }).setFromBase64;
});

describe.each([
  ["portable decoder", () => {}],
  ["engine decoder", installNativeDecoder],
])("%s", (_name, install) => {
  it.each([0, 1, 2, 3, 4, 5, 300, 4 * 7 * 3])("decodes %i bytes exactly", (length) => {
    install();
    const data = bytes(length);
    const target = new Uint8Array(length + 3).fill(0xee);
    expect(decodeBase64Into(base64(data), target)).toBe(length);
    expect(target.subarray(0, length)).toEqual(data);
    expect([...target.subarray(length)]).toEqual([0xee, 0xee, 0xee]);
  });

  it.each([
    ["more bytes than the target holds", base64(bytes(13)), 12],
    ["a character outside the alphabet", "AAA*", 12],
    ["URL-safe alphabet", "AA-_", 12],
    ["non-ASCII text", "AAA\u0141", 12],
  ])("refuses %s", (_case, text, room) => {
    install();
    expect(decodeBase64Into(text, new Uint8Array(room))).toBe(-1);
  });
});

function fakeCanvas() {
  const puts: { x: number; y: number; width: number; height: number; data: number[] }[] = [];
  const created: number[] = [];
  const context = {
    createImageData: (width: number, height: number) => {
      created.push(width * height);
      return { width, height, data: new Uint8ClampedArray(width * height * 4) };
    },
    putImageData: (image: ImageData, x: number, y: number) =>
      puts.push({ x, y, width: image.width, height: image.height, data: [...image.data] }),
  };
  const canvas = { getContext: vi.fn(() => context) } as unknown as HTMLCanvasElement;
  return { canvas, puts, created };
}

describe("drawFrame", () => {
  const pixels = bytes(2 * 3 * 4);
  const frame = { sessionId: "s", x: 5, y: 7, width: 2, height: 3, pixels: base64(pixels) };

  it("writes the rectangle at its place, alpha included", () => {
    const { canvas, puts } = fakeCanvas();
    expect(drawFrame(canvas, frame, createFrameBuffers())).toBe(true);
    expect(puts).toEqual([{ x: 5, y: 7, width: 2, height: 3, data: [...pixels] }]);
  });

  it("reuses the pixel buffer for frames of the same size", () => {
    const { canvas, created } = fakeCanvas();
    const buffers = createFrameBuffers();
    drawFrame(canvas, frame, buffers);
    drawFrame(canvas, { ...frame, x: 0 }, buffers);
    drawFrame(canvas, { ...frame, width: 3, height: 2 }, buffers);
    expect(created).toEqual([6, 6]);
  });

  it.each([
    ["bytes short of width × height × 4", { pixels: base64(bytes(20)) }],
    ["bytes beyond width × height × 4", { pixels: base64(bytes(28)) }],
    ["a zero width", { width: 0 }],
    ["a fractional height", { height: 1.5 }],
    ["a negative x", { x: -1 }],
    ["pixels that are not text", { pixels: null }],
    ["pixels that are not base64", { pixels: "!".repeat(32) }],
  ])("drops a frame with %s", (_case, change) => {
    const { canvas, puts } = fakeCanvas();
    expect(drawFrame(canvas, { ...frame, ...change } as typeof frame, createFrameBuffers())).toBe(false);
    expect(puts).toEqual([]);
  });

  it("drops frames without a canvas or a 2D context", () => {
    expect(drawFrame(null, frame, createFrameBuffers())).toBe(false);
    const canvas = { getContext: () => null } as unknown as HTMLCanvasElement;
    expect(drawFrame(canvas, frame, createFrameBuffers())).toBe(false);
  });
});
