import type { RdpViewState } from "./useRdpViewer";

const PILL: Readonly<Record<RdpViewState, { label: string; colour: string }>> = {
  idle: { label: "IDLE", colour: "var(--text-faint)" },
  prompting: { label: "WAITING", colour: "var(--text-faint)" },
  connecting: { label: "CONNECTING", colour: "var(--amber)" },
  connected: { label: "CONNECTED", colour: "var(--green)" },
  error: { label: "ERROR", colour: "var(--red)" },
  disconnected: { label: "DISCONNECTED", colour: "var(--text-faint)" },
};

/** The viewer's state as a small coloured chip. */
export function RdpStatePill({ state }: { state: RdpViewState }) {
  const { label, colour } = PILL[state];
  return (
    <span className="flex items-center gap-1 rounded bg-card px-1.5 py-0.5" style={{ color: colour }} data-state={state}>
      <span className="inline-block h-[5px] w-[5px] rounded-full" style={{ backgroundColor: colour }} aria-hidden="true" />
      <span className="font-mono text-[8px]">{label}</span>
    </span>
  );
}
