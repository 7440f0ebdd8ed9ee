import { Plus, Server as ServerIcon } from "lucide-react";

export function FleetEmptyState({ onAdd }: { onAdd: () => void }) {
  return (
    <div className="flex flex-1 flex-col items-center justify-center gap-3 py-16">
      <div className="flex h-16 w-16 items-center justify-center rounded-2xl border border-border bg-card">
        <ServerIcon size={28} className="text-faint" aria-hidden="true" />
      </div>
      <div className="font-display text-sm font-semibold text-[var(--text)]">No servers yet</div>
      <div className="font-mono text-[11px] text-muted">Add your first server to get started</div>
      <button
        type="button"
        className="mt-1 flex items-center gap-1.5 rounded bg-green px-4 py-1.5 font-mono text-xs font-bold text-black"
        onClick={onAdd}
      >
        <Plus size={12} aria-hidden="true" /> Add Server
      </button>
    </div>
  );
}
