import { useId } from "react";
import { Area, AreaChart, ResponsiveContainer } from "recharts";
import { svgId } from "./chartIds";

/** The statistics panel's processor history: one point per poll, oldest at the left. */
export function CpuSparkline({ history }: { history: readonly number[] }) {
  const gradient = svgId(useId(), "cpu-sparkline");
  const points = history.map((v, i) => ({ i, v }));
  return (
    <div data-testid="cpu-sparkline" className="mt-2 h-8 w-full">
      <ResponsiveContainer width="100%" height={32}>
        <AreaChart data={points} margin={{ top: 1, right: 0, bottom: 0, left: 0 }}>
          <defs>
            <linearGradient id={gradient} x1="0" y1="0" x2="0" y2="1">
              <stop offset="0%" stopColor="#00FF41" stopOpacity={0.3} />
              <stop offset="100%" stopColor="#00FF41" stopOpacity={0} />
            </linearGradient>
          </defs>
          <Area
            type="monotone"
            dataKey="v"
            stroke="#00FF41"
            strokeWidth={1}
            fill={`url(#${gradient})`}
            isAnimationActive={false}
            dot={false}
            activeDot={false}
          />
        </AreaChart>
      </ResponsiveContainer>
    </div>
  );
}
