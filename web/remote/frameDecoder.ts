// Draws the host's frame rectangles (base64 RGBA32) onto the viewer's canvas. Each frame is decoded
// straight into the pixel buffer that goes to the canvas: no intermediate string or array.

/** One changed rectangle of the remote desktop, as the host sends it. */
export interface RdpFramePayload {
  sessionId: string;
  x: number;
  y: number;
  width: number;
  height: number;
  pixels: string;
}

type Base64Target = Uint8Array & { setFromBase64?: (text: string) => { read: number; written: number } };

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const VALUES = new Int16Array(128).fill(-1);
for (let i = 0; i < ALPHABET.length; i++) VALUES[ALPHABET.charCodeAt(i)] = i;

function value(text: string, index: number): number {
  const code = text.charCodeAt(index);
  return code < 128 ? VALUES[code]! : -1;
}

function decodePortable(text: string, target: Uint8Array): number {
  const length = text.length;
  if (length % 4 !== 0) return -1;
  let padding = 0;
  if (length > 0 && text.charCodeAt(length - 1) === 61) padding++;
  if (length > 1 && text.charCodeAt(length - 2) === 61) padding++;
  const size = (length / 4) * 3 - padding;
  if (size > target.length) return -1;
  const whole = padding > 0 ? length - 4 : length;
  let out = 0;
  for (let i = 0; i < whole; i += 4) {
    const a = value(text, i), b = value(text, i + 1), c = value(text, i + 2), d = value(text, i + 3);
    if ((a | b | c | d) < 0) return -1;
    const bits = (a << 18) | (b << 12) | (c << 6) | d;
    target[out++] = bits >> 16;
    target[out++] = (bits >> 8) & 0xff;
    target[out++] = bits & 0xff;
  }
  if (padding > 0) {
    const a = value(text, whole), b = value(text, whole + 1);
    const c = padding === 1 ? value(text, whole + 2) : 0;
    if ((a | b | c) < 0) return -1;
    const bits = (a << 18) | (b << 12) | (c << 6);
    target[out++] = bits >> 16;
    if (padding === 1) target[out++] = (bits >> 8) & 0xff;
  }
  return out;
}

/**
 * Decodes standard base64 into the start of `target`. Returns the number of bytes written, or -1
 * when the text is not base64 or decodes to more bytes than `target` holds.
 * Uses the engine's own decoder where it has one.
 */
export function decodeBase64Into(text: string, target: Uint8Array): number {
  const native = (target as Base64Target).setFromBase64;
  if (typeof native !== "function") return decodePortable(text, target);
  try {
    const { read, written } = native.call(target, text);
    return read === text.length ? written : -1;
  } catch {
    return -1;
  }
}

/** Keeps the last pixel buffer, so a stream of whole-desktop frames does not allocate one per frame. */
export interface FrameBuffers {
  image: ImageData | null;
}

export function createFrameBuffers(): FrameBuffers {
  return { image: null };
}

function bufferFor(context: CanvasRenderingContext2D, buffers: FrameBuffers, width: number, height: number): ImageData {
  const kept = buffers.image;
  if (kept && kept.width === width && kept.height === height) return kept;
  const image = context.createImageData(width, height);
  buffers.image = image;
  return image;
}

function isPixelCount(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value > 0;
}

function isCoordinate(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value >= 0;
}

/**
 * Writes one frame onto the canvas at once, replacing the pixels it covers (alpha included).
 * Returns false when the frame was dropped: no canvas or 2D context, a malformed payload, or pixel
 * bytes that do not match the rectangle's size.
 */
export function drawFrame(canvas: HTMLCanvasElement | null, frame: RdpFramePayload, buffers: FrameBuffers): boolean {
  if (!canvas || !frame || typeof frame.pixels !== "string") return false;
  const { x, y, width, height } = frame;
  if (!isCoordinate(x) || !isCoordinate(y) || !isPixelCount(width) || !isPixelCount(height)) return false;
  const context = canvas.getContext("2d");
  if (!context) return false;
  const expected = width * height * 4;
  // Cheap size check before decoding: base64 of n bytes is 4 * ceil(n / 3) characters.
  if (frame.pixels.length !== Math.ceil(expected / 3) * 4) return false;
  const image = bufferFor(context, buffers, width, height);
  const bytes = new Uint8Array(image.data.buffer, image.data.byteOffset, image.data.byteLength);
  if (decodeBase64Into(frame.pixels, bytes) !== expected) return false;
  context.putImageData(image, x, y);
  return true;
}
