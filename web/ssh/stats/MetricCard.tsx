import type { ReactNode } from "react";

export interface MetricCardProps {
  icon: ReactNode;
  label: string;
  value: string;
  subValue: string;
  percent: number;
  color: string;
}

/** One figure of the statistics panel with its usage bar. */
export function MetricCard({ icon, label, value, subValue, percent, color }: MetricCardProps) {
  const filled = Math.max(0, Math.min(percent, 100));
  return (
    <section className="card" style={{ padding: "8px 10px" }} aria-label={label}>
      <div className="mb-1 flex items-center gap-1.5">
        <span className="flex" style={{ color }}>
          {icon}
        </span>
        <span className="font-mono text-[8px] uppercase tracking-[1px] text-muted">{label}</span>
      </div>
      <div className="flex items-baseline gap-1">
        <span className="font-mono text-[14px] font-bold" style={{ color }}>
          {value}
        </span>
        <span className="text-[9px] text-faint">{subValue}</span>
      </div>
      <div className="mt-1.5 h-[3px] overflow-hidden rounded-[2px]" style={{ background: "rgba(255,255,255,0.06)" }}>
        <div
          data-testid="metric-bar"
          className="h-full rounded-[2px]"
          style={{ width: `${filled}%`, background: color, transition: "width 0.5s ease" }}
        />
      </div>
    </section>
  );
}
