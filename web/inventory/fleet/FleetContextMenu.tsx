import { useRef } from "react";
import { Monitor, MonitorPlay, Pencil, Terminal, Trash2 } from "lucide-react";
import type { Server } from "../records";
import { placeMenu } from "../sidebar/layout";
import { useMenuDismissal } from "../sidebar/menuDismissal";

export const FLEET_MENU_SIZE = { width: 200, height: 200 };

export interface FleetContextMenuProps {
  x: number;
  y: number;
  server: Server;
  onNavigate: (path: string) => void;
  onEdit: () => void;
  onDelete: () => void;
  onClose: () => void;
}

const ENTRY = "flex w-full items-center gap-2 px-3 py-1.5 text-left font-mono text-[11px] hover:bg-card";

/** The Open entry for the server's connection type; none for a type the window does not know. */
function openEntry(server: Server): { label: string; path: string; Icon: typeof Terminal } | null {
  switch (server.connectionType) {
    case "ssh":
      return { label: "Open Terminal", path: `/terminal/${server.id}`, Icon: Terminal };
    case "vnc":
      return { label: "Open VNC", path: `/vnc/${server.id}`, Icon: MonitorPlay };
    case "rdp":
      return { label: "Open Remote Desktop", path: `/rdp/${server.id}`, Icon: Monitor };
    default:
      return null;
  }
}

export function FleetContextMenu({ x, y, server, onNavigate, onEdit, onDelete, onClose }: FleetContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  useMenuDismissal(ref, onClose);
  const { left, top } = placeMenu(x, y, FLEET_MENU_SIZE, { width: window.innerWidth, height: window.innerHeight });
  const open = openEntry(server);

  return (
    <div
      ref={ref}
      role="menu"
      aria-label={`${server.name} actions`}
      className="fixed z-50 min-w-[180px] rounded-md border border-border bg-panel py-1 shadow-xl"
      style={{ left, top }}
      onContextMenu={(event) => event.preventDefault()}
    >
      {open && (
        <button
          type="button"
          role="menuitem"
          className={`${ENTRY} text-[var(--text)]`}
          onClick={() => {
            onClose();
            onNavigate(open.path);
          }}
        >
          <open.Icon size={12} /> {open.label}
        </button>
      )}
      <button type="button" role="menuitem" className={`${ENTRY} text-[var(--text)]`} onClick={onEdit}>
        <Pencil size={12} /> Edit Server
      </button>
      <div role="separator" className="my-1 border-t border-border" />
      <button type="button" role="menuitem" className={`${ENTRY} text-red`} onClick={onDelete}>
        <Trash2 size={12} /> Delete
      </button>
    </div>
  );
}
