import { Activity, Cpu, HardDrive, MemoryStick } from "lucide-react";
import { CpuSparkline } from "./CpuSparkline";
import { formatBytes } from "./formatBytes";
import { MetricCard } from "./MetricCard";
import type { ServerStats } from "./serverStats";
import { CpuRing } from "./UsageGauge";
import { usageColour } from "./usageColour";
import { useServerStats } from "./useServerStats";

const INSPECTOR_POLL_MS = 3000;

function loadText(stats: ServerStats | null): string {
  if (!stats) return "—";
  return stats.load_avg.map((value) => (value ?? 0).toFixed(2)).join(" · ");
}

function usedShare(used: number, total: number): number {
  return (used / (total || 1)) * 100;
}

function Skeleton() {
  return (
    <div className="flex flex-col gap-2 p-3" data-testid="stats-skeleton">
      {[100, 60, 60, 60].map((height, i) => (
        <div key={i} className="skeleton" style={{ height, borderRadius: 8 }} />
      ))}
    </div>
  );
}

/** The terminal page's right-hand panel: live figures of the session's server. */
export function StatsInspector({ sessionId }: { sessionId: string | null }) {
  const { stats, history, isLoading } = useServerStats(sessionId, INSPECTOR_POLL_MS);
  const cpu = stats?.cpu_percent ?? 0;

  return (
    <aside
      aria-label="Server statistics"
      className="flex shrink-0 flex-col border-l border-border bg-panel"
      style={{ width: 220, minWidth: 220 }}
    >
      {isLoading ? (
        <Skeleton />
      ) : (
        <div className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto p-3">
          <section className="card card-accent" style={{ padding: 10 }} aria-label="CPU">
            <div className="mb-2 flex items-center justify-between">
              <div className="flex items-center gap-1.5">
                <Cpu size={10} color="var(--green)" aria-hidden="true" />
                <span className="font-mono text-[8px] uppercase tracking-[1px] text-muted">CPU</span>
              </div>
              <div className="flex items-center gap-1">
                <span className="pulse-green h-1 w-1 rounded-full bg-green" />
                <span className="text-[8px] text-green">LIVE</span>
              </div>
            </div>
            <div className="flex items-center gap-3">
              <CpuRing percent={cpu} size={48} />
              <div className="flex min-w-0 flex-col">
                <span
                  data-testid="cpu-percent"
                  className="font-mono text-[18px] font-bold"
                  style={{ color: usageColour(cpu) }}
                >
                  {Math.round(cpu)}%
                </span>
                <span data-testid="cpu-load" className="text-[8px] text-faint">
                  Load: {loadText(stats)}
                </span>
              </div>
            </div>
            {history.length > 1 && <CpuSparkline history={history} />}
          </section>

          <MetricCard
            icon={<MemoryStick size={10} aria-hidden="true" />}
            label="MEMORY"
            value={stats ? formatBytes(stats.mem_used) : "—"}
            subValue={stats ? `/ ${formatBytes(stats.mem_total)}` : ""}
            percent={stats ? usedShare(stats.mem_used, stats.mem_total) : 0}
            color="var(--blue)"
          />
          <MetricCard
            icon={<HardDrive size={10} aria-hidden="true" />}
            label="DISK"
            value={stats ? formatBytes(stats.disk_used) : "—"}
            subValue={stats ? `/ ${formatBytes(stats.disk_total)}` : ""}
            percent={stats ? usedShare(stats.disk_used, stats.disk_total) : 0}
            color="var(--amber)"
          />

          <section className="card" style={{ padding: "8px 10px" }} aria-label="SYSTEM">
            <div className="mb-1 flex items-center gap-1.5">
              <Activity size={10} color="var(--text-faint)" aria-hidden="true" />
              <span className="font-mono text-[8px] uppercase tracking-[1px] text-muted">SYSTEM</span>
            </div>
            <p data-testid="stats-os" className="text-[10px] text-muted">
              {stats?.os || "Unknown OS"}
            </p>
            <p data-testid="stats-uptime" className="mt-0.5 text-[9px] text-faint">
              {stats?.uptime || "Uptime unknown"}
            </p>
          </section>
        </div>
      )}
    </aside>
  );
}
