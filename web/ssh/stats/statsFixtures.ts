import type { ServerStats } from "./serverStats";

/** A complete answer of `ssh_get_stats`, changed where a test cares. */
export function makeStats(overrides: Partial<ServerStats> = {}): ServerStats {
  return {
    cpu_percent: 12.5,
    mem_used: 2 * 1024 ** 3,
    mem_total: 8 * 1024 ** 3,
    disk_used: 20 * 1024 ** 3,
    disk_total: 100 * 1024 ** 3,
    load_avg: [0.5, 0.25, 0.125],
    uptime: "up 3 hours, 5 minutes",
    os: "Debian GNU/Linux 12 (bookworm)",
    ...overrides,
  };
}
