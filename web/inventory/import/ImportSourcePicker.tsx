import { AlertCircle, FileText, FolderOpen, LayoutGrid, Network, Table, Terminal } from "lucide-react";
import type { ComponentType } from "react";
import { IMPORT_SOURCES, type ImportSource, type ImportSourceId } from "./importSources";

const ICONS: Record<ImportSourceId, ComponentType<{ size?: number; className?: string }>> = {
  mobaxterm: LayoutGrid,
  termius: Table,
  iterm2: Terminal,
  mremoteng: Network,
  sshConfig: FileText,
  vintralJSON: FolderOpen,
};

export interface ImportSourcePickerProps {
  source: ImportSource;
  error: string | null;
  onPickSource: (source: ImportSource) => void;
  onChooseFile: () => void;
}

export function ImportSourcePicker({ source, error, onPickSource, onChooseFile }: ImportSourcePickerProps) {
  return (
    <div className="flex flex-col gap-3">
      <div className="text-vintral-label">SELECT SOURCE</div>
      <div className="grid grid-cols-2 gap-2">
        {IMPORT_SOURCES.map((candidate) => {
          const Icon = ICONS[candidate.id];
          const chosen = candidate.id === source.id;
          return (
            <button
              key={candidate.id}
              type="button"
              aria-pressed={chosen}
              className={`flex items-center gap-2.5 rounded border px-3 py-2 text-left ${
                chosen ? "border-green bg-[var(--green-dim)] text-green" : "border-border bg-card text-muted hover:text-[var(--text)]"
              }`}
              onClick={() => onPickSource(candidate)}
            >
              <Icon size={16} className="shrink-0" />
              <span className="flex min-w-0 flex-col">
                <span className="font-mono text-[11px] font-semibold">{candidate.label}</span>
                <span className="truncate font-mono text-[9px] opacity-70">{candidate.fileLabel}</span>
              </span>
            </button>
          );
        })}
      </div>
      {error !== null && (
        <div role="alert" className="flex items-start gap-2 rounded border border-red/40 bg-red/10 px-3 py-2 font-mono text-[11px] text-red">
          <AlertCircle size={13} className="mt-px shrink-0" />
          <span>{error}</span>
        </div>
      )}
      <button
        type="button"
        className="rounded border border-dashed border-border py-3 font-mono text-[11px] text-muted hover:border-green hover:text-green"
        onClick={onChooseFile}
      >
        Choose {source.label} File…
      </button>
    </div>
  );
}
