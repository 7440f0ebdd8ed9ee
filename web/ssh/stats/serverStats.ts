/** The figures `ssh_get_stats` answers with; a float the host could not write comes as null. */
export interface ServerStats {
  cpu_percent: number | null;
  mem_used: number;
  mem_total: number;
  disk_used: number;
  disk_total: number;
  load_avg: (number | null)[];
  uptime: string;
  os: string;
}
