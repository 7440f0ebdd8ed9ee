const STATUS_COLOURS: Readonly<Record<string, string>> = {
  connected: "var(--green)",
  connecting: "var(--amber)",
  authenticating: "var(--amber)",
  error: "var(--red)",
  disconnected: "var(--text-faint)",
};

/** A session's status as a small coloured chip; unknown values show faint. */
export function SessionStatusPill({ status }: { status: string }) {
  const colour = Object.hasOwn(STATUS_COLOURS, status) ? STATUS_COLOURS[status] : "var(--text-faint)";
  return (
    <span className="flex items-center gap-1 rounded bg-card px-1.5 py-0.5" style={{ color: colour }}>
      <span
        className={`inline-block h-[5px] w-[5px] rounded-full${status === "connected" ? " pulse-green" : ""}`}
        style={{ backgroundColor: colour }}
        aria-hidden="true"
      />
      <span className="font-mono text-[8px] uppercase">{status}</span>
    </span>
  );
}
