/** An SVG id from a React id: the characters React puts in ids break `url(#...)` references. */
export function svgId(reactId: string, prefix: string): string {
  return `${prefix}-${reactId.replace(/[^A-Za-z0-9_-]/g, "")}`;
}
