/**
 * The dashboard's uptime pill: "up " and the uptime without its own leading "up ", so "up 3 hours"
 * does not read "up up 3 hours". Null when there is nothing to show.
 */
export function uptimeText(uptime: string | undefined): string | null {
  if (!uptime || uptime === "—") return null;
  return `up ${uptime.replace(/^up /, "")}`;
}
