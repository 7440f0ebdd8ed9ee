/** The theme colour of a usage figure: red above `redAbove` percent, amber above 70, green otherwise. */
export function usageColour(percent: number, redAbove = 90): string {
  if (percent > redAbove) return "var(--red)";
  if (percent > 70) return "var(--amber)";
  return "var(--green)";
}

/** Disks turn red sooner than processors and memory. */
export function diskColour(percent: number): string {
  return usageColour(percent, 85);
}
