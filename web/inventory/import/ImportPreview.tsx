import type { ImportResult } from "./importResult";

export const WARNINGS_SHOWN = 5;

export interface ImportPreviewProps {
  result: ImportResult;
  selected: ReadonlySet<string>;
  onToggle: (id: string) => void;
  onSelectAll: (all: boolean) => void;
}

export function skippedText(count: number): string {
  return `${count} entr${count === 1 ? "y" : "ies"} skipped (non-SSH or malformed)`;
}

export function ImportPreview({ result, selected, onToggle, onSelectAll }: ImportPreviewProps) {
  const all = result.servers.length > 0 && result.servers.every((server) => selected.has(server.id));
  const { warnings, skippedCount } = result;
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center justify-between">
        <div className="text-vintral-label">PREVIEW · {result.servers.length} SERVERS FOUND</div>
        <button type="button" className="font-mono text-[10px] text-green hover:underline" onClick={() => onSelectAll(!all)}>
          {all ? "Deselect All" : "Select All"}
        </button>
      </div>
      <ul className="max-h-[320px] overflow-y-auto rounded border border-border" aria-label="Servers found">
        {result.servers.map((server) => (
          <li key={server.id} className="border-b border-border last:border-b-0">
            <label className="flex cursor-pointer items-center gap-2.5 px-3 py-2 hover:bg-card">
              <input type="checkbox" className="accent-green" checked={selected.has(server.id)} onChange={() => onToggle(server.id)} />
              <span className="flex min-w-0 flex-col">
                <span className="truncate font-mono text-[11px] text-[var(--text)]">{server.name}</span>
                <span className="truncate font-mono text-[10px] text-muted">
                  {server.username ? `${server.username}@` : ""}
                  {server.host}:{server.port}
                  {server.group ? ` · ${server.group}` : ""}
                </span>
              </span>
            </label>
          </li>
        ))}
      </ul>
      {(warnings.length > 0 || skippedCount > 0) && (
        <div role="status" className="flex flex-col gap-0.5 rounded border border-amber/40 bg-amber/10 px-3 py-2 font-mono text-[10px] text-amber">
          {skippedCount > 0 && <div>{skippedText(skippedCount)}</div>}
          {warnings.slice(0, WARNINGS_SHOWN).map((warning, index) => (
            <div key={index}>· {warning}</div>
          ))}
          {warnings.length > WARNINGS_SHOWN && <div>· …and {warnings.length - WARNINGS_SHOWN} more</div>}
        </div>
      )}
    </div>
  );
}
