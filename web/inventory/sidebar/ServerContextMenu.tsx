import { useRef } from "react";
import { Monitor, MonitorPlay, Pencil, Terminal, Trash2 } from "lucide-react";
import type { Server } from "../records";
import { placeMenu } from "./layout";
import { useMenuDismissal } from "./menuDismissal";

export const SERVER_MENU_SIZE = { width: 200, height: 124 };

export interface ServerContextMenuProps {
  x: number;
  y: number;
  server: Server;
  onOpen: () => void;
  onEdit: () => void;
  onDelete: () => void;
  onClose: () => void;
}

export function openLabel(server: Server): string {
  if (server.connectionType === "vnc") return "Open VNC";
  if (server.connectionType === "rdp") return "Open Remote Desktop";
  return "Open Terminal";
}

const ENTRY = "flex w-full items-center gap-2 px-3 py-1.5 text-left font-mono text-[11px] hover:bg-card";

export function ServerContextMenu({ x, y, server, onOpen, onEdit, onDelete, onClose }: ServerContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  useMenuDismissal(ref, onClose);
  const { left, top } = placeMenu(x, y, SERVER_MENU_SIZE, { width: window.innerWidth, height: window.innerHeight });
  const OpenIcon = server.connectionType === "vnc" ? MonitorPlay : server.connectionType === "rdp" ? Monitor : Terminal;

  return (
    <div
      ref={ref}
      role="menu"
      aria-label={`${server.name} actions`}
      className="fixed z-50 min-w-[180px] rounded-md border border-border bg-panel py-1 shadow-xl"
      style={{ left, top, width: SERVER_MENU_SIZE.width }}
      onContextMenu={(event) => event.preventDefault()}
    >
      <button type="button" role="menuitem" className={`${ENTRY} text-[var(--text)]`} onClick={onOpen}>
        <OpenIcon size={12} /> {openLabel(server)}
      </button>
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
