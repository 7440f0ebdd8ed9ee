import { useRef } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { File, Folder } from "lucide-react";
import type { FileEntry } from "./fileEntry";
import { displayName, formatSize, formatTime } from "./fileDisplay";

export const FILE_ROW_HEIGHT = 26;
const COLUMNS = "minmax(0,1fr) 80px 120px 80px";

export interface FileListProps {
  entries: readonly FileEntry[];
  selected: number | null;
  onSelect(index: number): void;
  onOpen(index: number): void;
}

/**
 * The folder's entries as a table whose rows exist only while near the visible part, so a folder of
 * many thousands of entries draws and scrolls as fast as a small one.
 */
export function FileList({ entries, selected, onSelect, onOpen }: FileListProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const rows = useVirtualizer({
    count: entries.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => FILE_ROW_HEIGHT,
    overscan: 10,
  });

  return (
    <div role="table" aria-label="Files" aria-rowcount={entries.length + 1} className="flex min-h-0 flex-1 flex-col font-mono text-[11px]">
      <div role="rowgroup">
        <div role="row" className="grid border-b border-border pb-2 text-faint" style={{ gridTemplateColumns: COLUMNS }}>
          <span role="columnheader" className="pl-2 text-left font-normal">Name</span>
          <span role="columnheader" className="font-normal">Size</span>
          <span role="columnheader" className="font-normal">Modified</span>
          <span role="columnheader" className="font-normal">Perms</span>
        </div>
      </div>
      <div ref={scroller} data-testid="file-rows" className="min-h-0 flex-1 overflow-y-auto" role="rowgroup">
        <div className="relative w-full" style={{ height: rows.getTotalSize() }}>
          {rows.getVirtualItems().map((row) => {
            const entry = entries[row.index]!;
            const isSelected = row.index === selected;
            return (
              <div
                key={row.index}
                role="row"
                aria-rowindex={row.index + 2}
                aria-selected={isSelected}
                title={entry.path}
                className={`absolute left-0 top-0 grid w-full cursor-pointer select-none items-center rounded ${isSelected ? "bg-[rgba(0,255,65,0.1)]" : ""}`}
                style={{ gridTemplateColumns: COLUMNS, height: FILE_ROW_HEIGHT, transform: `translateY(${row.start}px)` }}
                onClick={() => onSelect(row.index)}
                onDoubleClick={() => onOpen(row.index)}
              >
                <span role="cell" className="flex min-w-0 items-center gap-2 py-1.5 pl-2">
                  {entry.is_dir ? (
                    <Folder size={12} color="var(--blue)" className="shrink-0" aria-label="Folder" />
                  ) : (
                    <File size={12} color="var(--text-muted)" className="shrink-0" aria-label="File" />
                  )}
                  <span
                    data-testid="file-name"
                    className={`truncate whitespace-pre ${isSelected ? "font-bold text-green" : "text-white"}`}
                  >
                    {displayName(entry.name)}
                  </span>
                </span>
                <span role="cell" className="text-muted">{entry.is_dir ? "—" : formatSize(entry.size)}</span>
                <span role="cell" className="text-muted">{formatTime(entry.modified)}</span>
                <span role="cell" className="text-muted">{entry.permissions}</span>
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
