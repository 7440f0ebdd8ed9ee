import type { ReactNode } from "react";
import { Download, FileText, Folder, PenLine, Trash2 } from "lucide-react";
import type { FileEntry } from "./fileEntry";
import { displayName, formatSize, formatTime } from "./fileDisplay";

function ActionButton({ icon, label, danger }: { icon: ReactNode; label: string; danger?: boolean }) {
  const colours = danger
    ? "text-red hover:border-red hover:text-red"
    : "text-muted hover:border-[var(--border-green)] hover:text-green";
  return (
    <button
      type="button"
      className={`flex flex-col items-center gap-1.5 rounded-md border border-border bg-card p-2 font-mono text-[9px] ${colours}`}
    >
      {icon}
      {label}
    </button>
  );
}

function InfoRow({ label, value }: { label: string; value: string }) {
  return (
    <div>
      <div className="font-mono text-[9px] text-faint">{label}</div>
      <div className="break-all font-mono text-[10px] text-muted">{value}</div>
    </div>
  );
}

/** The selected entry's details beside the list. */
export function FileDetailPanel({ entry }: { entry: FileEntry }) {
  return (
    <aside aria-label="Details" className="flex w-[240px] shrink-0 flex-col overflow-y-auto border-l border-border bg-panel">
      <div className="flex flex-col items-center border-b border-border p-4">
        <div className="mb-3 flex h-12 w-12 items-center justify-center rounded-lg border border-border bg-card">
          {entry.is_dir ? (
            <Folder size={24} color="var(--blue)" aria-hidden="true" />
          ) : (
            <FileText size={24} color="var(--text-muted)" aria-hidden="true" />
          )}
        </div>
        <div data-testid="detail-name" className="mb-1 break-all text-center font-mono text-[12px] font-bold">
          {displayName(entry.name)}
        </div>
        <div className="mb-3 font-mono text-[10px] text-faint">{entry.is_dir ? "Directory" : formatSize(entry.size)}</div>
        <div className="grid w-full grid-cols-2 gap-2">
          <ActionButton icon={<Download size={11} aria-hidden="true" />} label="Download" />
          <ActionButton icon={<PenLine size={11} aria-hidden="true" />} label="Rename" />
          <ActionButton icon={<Trash2 size={11} aria-hidden="true" />} label="Delete" danger />
        </div>
      </div>
      <div className="flex flex-col gap-2 p-4">
        <div className="mb-0 font-mono text-[9px] uppercase tracking-widest text-faint">Info</div>
        <InfoRow label="Path" value={displayName(entry.path)} />
        <InfoRow label="Modified" value={formatTime(entry.modified)} />
        <InfoRow label="Permissions" value={entry.permissions} />
      </div>
    </aside>
  );
}
