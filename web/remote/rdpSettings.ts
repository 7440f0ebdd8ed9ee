// The viewer's preferences and what they mean at connect.

export type RdpQuality = "high" | "balanced" | "low";

export const RDP_PREFERENCE_KEYS = {
  quality: "win.rdp.quality",
  resolution: "win.rdp.resolution",
  visualEffects: "win.rdp.visualEffects",
  audio: "win.rdp.audio",
} as const;

export const RDP_QUALITY_OPTIONS: readonly { value: RdpQuality; label: string }[] = [
  { value: "high", label: "Crisp — 32-bit, lossless" },
  { value: "balanced", label: "Balanced — 32-bit" },
  { value: "low", label: "Fast — 16-bit" },
];

export const RDP_RESOLUTIONS = ["1920x1080", "1600x900", "1366x768", "1280x800", "1024x768"] as const;

/** Colour depth and lossy flag for a quality preference; anything unknown is "high". */
export function qualityPreset(quality: unknown): { colorDepth: number; lossy: boolean } {
  if (quality === "balanced") return { colorDepth: 32, lossy: true };
  if (quality === "low") return { colorDepth: 16, lossy: true };
  return { colorDepth: 32, lossy: false };
}

/** "1366x768" → 1366 × 768; null for "fit" and for anything that is not two positive decimal numbers. */
export function parseResolution(resolution: unknown): { width: number; height: number } | null {
  if (typeof resolution !== "string" || resolution === "fit") return null;
  const parts = resolution.split("x");
  if (parts.length !== 2 || !parts.every((part) => /^\d+$/.test(part))) return null;
  const [width, height] = parts.map(Number) as [number, number];
  return width > 0 && height > 0 && width <= 65535 && height <= 65535 ? { width, height } : null;
}

/** A resolution as the settings panel shows it: "1366 × 768". */
export function resolutionLabel(resolution: string): string {
  return resolution.replace("x", " × ");
}
