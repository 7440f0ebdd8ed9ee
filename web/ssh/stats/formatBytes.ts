const UNITS = ["B", "KB", "MB", "GB", "TB"] as const;

/**
 * A byte count with one decimal in the largest unit (up to TB) that it reaches, e.g. 1536 → "1.5 KB".
 * The unit is chosen before rounding, so 1,048,575 reads "1024.0 KB".
 */
export function formatBytes(n: number): string {
  if (!Number.isFinite(n) || n <= 0) return "0 B";
  // Compared against exact powers: a logarithm quotient can land just below a whole number.
  let unit = 0;
  while (unit < UNITS.length - 1 && n >= 1024 ** (unit + 1)) unit++;
  return `${(n / 1024 ** unit).toFixed(1)} ${UNITS[unit]}`;
}
