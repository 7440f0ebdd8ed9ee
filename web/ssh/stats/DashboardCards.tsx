import { useId, useState, type ReactNode } from "react";
import { Area, AreaChart, YAxis } from "recharts";
import { ChevronDown, Search } from "lucide-react";
import { svgId } from "./chartIds";
import { formatBytes } from "./formatBytes";
import { SAMPLE_SERVICES, SERVICE_FILTERS, filterServices, type ServiceFilter } from "./sampleServices";
import type { ServerStats } from "./serverStats";
import { DashboardGauge } from "./UsageGauge";
import { diskColour, usageColour } from "./usageColour";

export interface CpuPoint {
  t: number;
  v: number;
}

function Card({ title, trailing, children }: { title: string; trailing?: ReactNode; children: ReactNode }) {
  return (
    <section
      aria-label={title}
      className="flex flex-col gap-3 rounded-[10px] border border-[var(--border-green)] bg-card"
      style={{ padding: 14 }}
    >
      <div className="flex items-center justify-between">
        <h3 className="font-mono text-[9px] uppercase tracking-[1.2px] text-faint">{title}</h3>
        {trailing}
      </div>
      {children}
    </section>
  );
}

function CpuHistoryChart({ history, colour }: { history: readonly CpuPoint[]; colour: string }) {
  const gradient = svgId(useId(), "cpu-history");
  return (
    <div data-testid="cpu-history" data-points={history.length}>
      <AreaChart width={140} height={48} data={[...history]} margin={{ top: 2, right: 0, bottom: 0, left: 0 }}>
        <defs>
          <linearGradient id={gradient} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0%" stopColor={colour} stopOpacity={0.2} />
            <stop offset="100%" stopColor={colour} stopOpacity={0} />
          </linearGradient>
        </defs>
        <YAxis hide domain={[0, 100]} />
        <Area
          type="monotone"
          dataKey="v"
          stroke={colour}
          strokeWidth={1.5}
          fill={`url(#${gradient})`}
          isAnimationActive={false}
          dot={false}
          activeDot={false}
        />
      </AreaChart>
    </div>
  );
}

export function CpuCard({ stats, history }: { stats: ServerStats | null; history: readonly CpuPoint[] }) {
  const cpu = stats?.cpu_percent ?? 0;
  const colour = usageColour(cpu);
  const loads = [0, 1, 2].map((i) => stats?.load_avg[i] ?? 0);
  return (
    <Card title="CPU Usage" trailing={<span className="pulse-green h-[5px] w-[5px] rounded-full bg-green" />}>
      <div className="flex items-center gap-4">
        <DashboardGauge percent={cpu} size={52} colour={colour} />
        <div className="flex items-baseline gap-0.5">
          <span data-testid="dashboard-cpu" className="font-display text-[28px] font-bold" style={{ color: colour }}>
            {Math.round(cpu)}
          </span>
          <span className="text-[13px] text-muted">%</span>
        </div>
        <div className="flex gap-3">
          {["1m", "5m", "15m"].map((label, i) => (
            <div key={label} className="flex flex-col items-center">
              <span className="font-mono text-[11px] text-[var(--text)]">{loads[i]!.toFixed(2)}</span>
              <span className="text-[8px] text-faint">{label}</span>
            </div>
          ))}
        </div>
        <div className="ml-auto">{history.length > 1 && <CpuHistoryChart history={history} colour={colour} />}</div>
      </div>
    </Card>
  );
}

function share(used: number, total: number): number {
  return total > 0 ? (used / total) * 100 : 0;
}

export function MemoryCard({ stats }: { stats: ServerStats | null }) {
  const used = stats?.mem_used ?? 0;
  const total = stats?.mem_total ?? 0;
  const percent = share(used, total);
  return (
    <Card title="Memory">
      <div className="flex items-baseline gap-1.5">
        <span className="font-display text-[22px] font-bold text-[var(--text)]">{formatBytes(used)}</span>
        <span className="text-[11px] text-muted">/ {formatBytes(total)}</span>
      </div>
      <div className="h-2 overflow-hidden rounded-full" style={{ background: "rgba(255,255,255,0.08)" }}>
        <div className="h-full rounded-full bg-green" style={{ width: `${Math.min(percent, 100)}%` }} />
      </div>
      <div className="flex items-center gap-3 text-[9px] text-faint">
        <span className="flex items-center gap-1">
          <span className="h-[5px] w-[5px] rounded-full bg-green" /> Used
        </span>
        <span className="flex items-center gap-1">
          <span className="h-[5px] w-[5px] rounded-full" style={{ background: "rgba(255,255,255,0.12)" }} /> Free
        </span>
        <span className="ml-auto font-mono text-[11px]" style={{ color: usageColour(percent) }}>
          {Math.round(percent)}%
        </span>
      </div>
    </Card>
  );
}

export function DiskCard({ stats }: { stats: ServerStats | null }) {
  const used = stats?.disk_used ?? 0;
  const total = stats?.disk_total ?? 0;
  const percent = share(used, total);
  const colour = diskColour(percent);
  return (
    <Card title="Disk">
      <div className="flex items-center justify-between font-mono text-[11px]">
        <span className="text-muted">/</span>
        <span style={{ color: colour }}>{Math.round(percent)}%</span>
      </div>
      <div className="h-1 overflow-hidden rounded-full" style={{ background: "rgba(255,255,255,0.06)" }}>
        <div
          className="h-full rounded-full"
          style={{ width: `${Math.max(0, Math.min(percent, 100))}%`, background: colour, transition: "width 0.5s ease" }}
        />
      </div>
      <span className="text-[9px] text-faint">
        {formatBytes(used)} / {formatBytes(total)}
      </span>
    </Card>
  );
}

export function NetworkCard() {
  return (
    <Card title="Network">
      <p className="text-[10px] text-faint">No interfaces detected</p>
    </Card>
  );
}

export function ServicesCard() {
  const [filter, setFilter] = useState<ServiceFilter>("All");
  return (
    <Card
      title="Services"
      trailing={
        <div role="group" aria-label="Service filter" className="flex gap-0.5 rounded-md border border-border p-0.5">
          {SERVICE_FILTERS.map((option) => (
            <button
              key={option}
              type="button"
              aria-pressed={filter === option}
              onClick={() => setFilter(option)}
              className={`rounded px-1.5 py-0.5 font-mono text-[9px] ${
                filter === option ? "bg-[var(--green-dim)] text-green" : "text-faint"
              }`}
            >
              {option}
            </button>
          ))}
        </div>
      }
    >
      <ul className="flex flex-col gap-1.5" aria-label="Services">
        {filterServices(SAMPLE_SERVICES, filter).map((service) => (
          <li key={service.name} className="flex items-center gap-2">
            <span className={`h-1.5 w-1.5 rounded-full ${service.isRunning ? "bg-green" : "bg-red"}`} />
            <span className="text-[11px] text-muted">{service.name}</span>
          </li>
        ))}
      </ul>
    </Card>
  );
}

export function ProcessesCard() {
  const [filter, setFilter] = useState("");
  return (
    <Card
      title="Top Processes"
      trailing={
        <label className="flex items-center gap-1 rounded border border-border px-1.5 py-0.5">
          <Search size={10} color="var(--text-faint)" aria-hidden="true" />
          <input
            className="w-[120px] bg-transparent font-mono text-[10px] text-[var(--text)] outline-none"
            placeholder="Filter…"
            value={filter}
            onChange={(event) => setFilter(event.target.value)}
          />
        </label>
      }
    >
      <div className="flex font-mono text-[9px]">
        <span className="flex flex-1 items-center gap-1 text-left text-green">
          NAME <ChevronDown size={9} aria-hidden="true" />
        </span>
        <span className="w-[60px] text-right text-faint">PID</span>
        <span className="w-[70px] text-right text-faint">USER</span>
        <span className="w-[60px] text-right text-faint">CPU%</span>
        <span className="w-[60px] text-right text-faint">MEM%</span>
        <span className="w-[40px]" />
      </div>
      <p className="text-[10px] text-faint">Per-process metrics are not available from this server yet.</p>
    </Card>
  );
}
