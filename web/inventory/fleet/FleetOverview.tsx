// The start screen: every server as a card, counters, and the inventory's import and export.
import { useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { useVirtualizer } from "@tanstack/react-virtual";
import { Download, Plus, Upload } from "lucide-react";
import { useAppStore } from "../../shell/store";
import type { Server } from "../records";
import { ServerEditorModal } from "../ServerEditorModal";
import { ImportDialog } from "../import/ImportDialog";
import { deleteServerWithConfirmation } from "../sidebar/groupEdits";
import { CARD_GAP, CARD_INTRO_STEP, gridColumns, gridRows } from "./cardGrid";
import { exportServers } from "./exportServers";
import { FleetContextMenu } from "./FleetContextMenu";
import { FleetEmptyState } from "./FleetEmptyState";
import { CARD_HEIGHT, ServerCard } from "./ServerCard";
import "./fleet.css";

type EditorState = { mode: "closed" } | { mode: "add" } | { mode: "edit"; server: Server };

function HeaderButton({ children, className = "", ...props }: React.ButtonHTMLAttributes<HTMLButtonElement> & { children: ReactNode }) {
  return (
    <button
      type="button"
      className={`flex items-center gap-1.5 rounded border px-3 py-1.5 font-mono text-[11px] ${className}`}
      {...props}
    >
      {children}
    </button>
  );
}

function Counter({ label, value, colour }: { label: string; value: number; colour: string }) {
  return (
    <div className="flex items-baseline gap-2">
      <span className="font-display text-[18px] font-bold" style={{ color: colour }} data-testid={`fleet-count-${label.toLowerCase()}`}>
        {value}
      </span>
      <span className="font-mono text-[9px] uppercase tracking-[1px] text-faint">{label}</span>
    </div>
  );
}

export function FleetOverview() {
  const servers = useAppStore((s) => s.servers);
  const navigate = useNavigate();
  const [editor, setEditor] = useState<EditorState>({ mode: "closed" });
  const [importOpen, setImportOpen] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number; server: Server } | null>(null);

  const counts = useMemo(() => {
    let online = 0;
    let warning = 0;
    for (const server of servers) {
      if (server.status === "online") online++;
      else if (server.status === "warning") warning++;
    }
    return { online, warning };
  }, [servers]);

  const scroller = useRef<HTMLDivElement>(null);
  const grid = useRef<HTMLDivElement>(null);
  const [gridBox, setGridBox] = useState({ width: 0, top: 0 });
  useLayoutEffect(() => {
    const element = grid.current;
    const container = scroller.current;
    if (!element || !container) return;
    const measure = () => setGridBox({ width: element.clientWidth, top: element.offsetTop });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [servers.length === 0]);

  const columns = gridColumns(gridBox.width);
  const virtualizer = useVirtualizer({
    count: gridRows(servers.length, columns),
    getScrollElement: () => scroller.current,
    estimateSize: () => CARD_HEIGHT + CARD_GAP,
    overscan: 3,
    scrollMargin: gridBox.top,
    useFlushSync: false,
  });

  // Cards drawn with the page fade in one after another; cards scrolled into view later show at once.
  const mountedAt = useRef(performance.now());
  const introCount = useRef<number | null>(null);
  const rowsInView = virtualizer.getVirtualItems();
  if (introCount.current === null && gridBox.width > 0) {
    introCount.current = Math.min(servers.length, (rowsInView[rowsInView.length - 1]?.index ?? -1) * columns + columns);
  }
  const introDelay = (index: number): number | undefined => {
    const count = introCount.current ?? 0;
    const introOver = performance.now() - mountedAt.current > (count * CARD_INTRO_STEP + 0.3) * 1000;
    return index < count && !introOver ? index * CARD_INTRO_STEP : undefined;
  };

  const openMenu = (event: React.MouseEvent, server: Server) => setMenu({ x: event.clientX, y: event.clientY, server });
  const empty = servers.length === 0;

  return (
    <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto p-6 font-mono" data-testid="fleet-overview">
      <div className="flex items-start justify-between gap-4">
        <div>
          <div className="text-vintral-label">◈ VINTRAL</div>
          <h1 className="font-display text-[20px] font-bold text-[var(--text)]">Fleet Overview</h1>
        </div>
        <div className="flex items-center gap-2">
          <HeaderButton className="border-border text-muted hover:text-[var(--text)]" onClick={() => setImportOpen(true)}>
            <Download size={12} aria-hidden="true" /> Import
          </HeaderButton>
          <HeaderButton
            className={`border-border text-muted ${empty ? "cursor-not-allowed opacity-40" : "hover:text-[var(--text)]"}`}
            title={empty ? "No servers to export" : "Export servers to JSON"}
            disabled={empty}
            onClick={() => {
              if (!empty) exportServers();
            }}
          >
            <Upload size={12} aria-hidden="true" /> Export
          </HeaderButton>
          <HeaderButton className="border-green bg-green font-bold text-black" onClick={() => setEditor({ mode: "add" })}>
            <Plus size={12} aria-hidden="true" /> Add Server
          </HeaderButton>
        </div>
      </div>

      <div className="card card-accent mt-5 flex items-center gap-4 px-4 py-2.5">
        <Counter label="Total" value={servers.length} colour="var(--text)" />
        <span className="h-6 w-px bg-[var(--border)]" aria-hidden="true" />
        <Counter label="Online" value={counts.online} colour="var(--green)" />
        <span className="h-6 w-px bg-[var(--border)]" aria-hidden="true" />
        <Counter label="Warning" value={counts.warning} colour="var(--amber)" />
      </div>

      {empty ? (
        <FleetEmptyState onAdd={() => setEditor({ mode: "add" })} />
      ) : (
        <div ref={grid} className="relative mt-5" style={{ height: virtualizer.getTotalSize() }} role="list" aria-label="Servers">
          {rowsInView.map((row) => (
            <div
              key={row.key}
              className="absolute left-0 right-0 grid"
              style={{
                top: row.start - virtualizer.options.scrollMargin,
                gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
                gap: CARD_GAP,
              }}
            >
              {servers.slice(row.index * columns, row.index * columns + columns).map((server, column) => (
                <div role="listitem" key={server.id}>
                  <ServerCard
                    server={server}
                    onNavigate={navigate}
                    onContextMenu={(event) => openMenu(event, server)}
                    introDelay={introDelay(row.index * columns + column)}
                  />
                </div>
              ))}
            </div>
          ))}
        </div>
      )}

      {menu && (
        <FleetContextMenu
          x={menu.x}
          y={menu.y}
          server={menu.server}
          onClose={() => setMenu(null)}
          onNavigate={navigate}
          onEdit={() => {
            setMenu(null);
            setEditor({ mode: "edit", server: menu.server });
          }}
          onDelete={() => {
            const server = menu.server;
            setMenu(null);
            void deleteServerWithConfirmation(server);
          }}
        />
      )}

      <ServerEditorModal
        isOpen={editor.mode !== "closed"}
        onClose={() => setEditor({ mode: "closed" })}
        editServer={editor.mode === "edit" ? editor.server : undefined}
      />
      <ImportDialog isOpen={importOpen} onClose={() => setImportOpen(false)} />
    </div>
  );
}
