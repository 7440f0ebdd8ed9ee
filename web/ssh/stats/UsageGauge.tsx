import { usageColour } from "./usageColour";

interface GaugeDrawing {
  size: number;
  radius: number;
  lineWidth: number;
  track: string;
  /** Share of the ring drawn, in percent. */
  fill: number;
  colour: string;
  transition: string;
}

/** A ring whose arc starts at the top and runs clockwise over `fill` percent of the circle. */
function Gauge({ size, radius, lineWidth, track, fill, colour, transition }: GaugeDrawing) {
  const circumference = 2 * Math.PI * radius;
  const centre = size / 2;
  return (
    <svg width={size} height={size} viewBox={`0 0 ${size} ${size}`} style={{ transform: "rotate(-90deg)" }} aria-hidden="true">
      <circle cx={centre} cy={centre} r={radius} fill="none" stroke={track} strokeWidth={lineWidth} />
      <circle
        data-testid="gauge-arc"
        cx={centre}
        cy={centre}
        r={radius}
        fill="none"
        stroke={colour}
        strokeWidth={lineWidth}
        strokeLinecap="round"
        strokeDasharray={circumference}
        strokeDashoffset={circumference - (fill / 100) * circumference}
        style={{ transition }}
      />
    </svg>
  );
}

/** The statistics panel's processor ring, coloured by the usage rule. */
export function CpuRing({ percent, size }: { percent: number; size: number }) {
  return (
    <Gauge
      size={size}
      radius={(size - 6) / 2}
      lineWidth={3}
      track="rgba(255,255,255,0.06)"
      fill={percent}
      colour={usageColour(percent)}
      transition="stroke-dashoffset 0.5s ease, stroke 0.5s ease"
    />
  );
}

/** The dashboard's thicker gauge; it never draws more than a full circle. */
export function DashboardGauge({ percent, size, colour }: { percent: number; size: number; colour: string }) {
  return (
    <Gauge
      size={size}
      radius={(size - 5) / 2}
      lineWidth={5}
      track="rgba(255,255,255,0.1)"
      fill={Math.min(percent, 100)}
      colour={colour}
      transition="stroke-dashoffset 0.5s ease"
    />
  );
}
