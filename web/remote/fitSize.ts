// The desktop size that fills the viewer's area, in device pixels.

const FALLBACK = { width: 1280, height: 800 };
const MIN_SIDE = 200;
const MAX_SIDE = 6144;

function side(cssPixels: number, fallback: number, ratio: number): number {
  const device = Math.floor((cssPixels > 0 ? cssPixels : fallback) * ratio);
  const clamped = Math.min(Math.max(device, MIN_SIDE), MAX_SIDE);
  return clamped - (clamped % 2);
}

/**
 * The container's client size times the device pixel ratio, each side clamped to 200…6144 and made
 * even; 1280 × 800 CSS pixels stand in for a missing container or a side that reports 0.
 */
export function fitSize(
  container: { clientWidth: number; clientHeight: number } | null | undefined,
  devicePixelRatio: number = typeof window === "undefined" ? 1 : window.devicePixelRatio,
): { width: number; height: number } {
  const ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
  return {
    width: side(container?.clientWidth ?? 0, FALLBACK.width, ratio),
    height: side(container?.clientHeight ?? 0, FALLBACK.height, ratio),
  };
}
