import type { MouseEvent } from "react";
import type { Server } from "../records";
import { serverRoute, statusColour } from "../serverDisplay";
import { EnvironmentBadge } from "../sidebar/ServerListItem";

export const CARD_HEIGHT = 104;

export interface ServerCardProps {
  server: Server;
  onNavigate: (path: string) => void;
  onContextMenu: (event: MouseEvent) => void;
  /** Seconds before the card fades in; absent draws it at once. */
  introDelay?: number;
}

/** Quick buttons by connection type: label and screen. */
export function quickLinks(server: Server): { label: string; path: string }[] {
  switch (server.connectionType) {
    case "ssh":
      return [
        { label: "Terminal", path: `/terminal/${server.id}` },
        { label: "Dashboard", path: `/dashboard/${server.id}` },
        { label: "Files", path: `/files/${server.id}` },
      ];
    case "vnc":
      return [{ label: "VNC", path: `/vnc/${server.id}` }];
    case "rdp":
      return [{ label: "RDP", path: `/rdp/${server.id}` }];
    default:
      return [];
  }
}

export function ServerCard({ server, onNavigate, onContextMenu, introDelay }: ServerCardProps) {
  const open = () => onNavigate(serverRoute(server));
  return (
    <div
      role="article"
      aria-label={server.name}
      data-server-card={server.id}
      tabIndex={0}
      className={`card flex cursor-pointer flex-col gap-2 transition-colors hover:border-green hover:bg-green/5 ${introDelay !== undefined ? "fleet-card-intro" : ""}`}
      style={{ height: CARD_HEIGHT, ...(introDelay !== undefined ? { animationDelay: `${introDelay}s` } : {}) }}
      onClick={open}
      onKeyDown={(event) => {
        if (event.key === "Enter" && event.target === event.currentTarget) open();
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        onContextMenu(event);
      }}
    >
      <div className="flex items-center gap-2">
        <span
          className={`h-[7px] w-[7px] shrink-0 rounded-full ${server.status === "online" ? "pulse-green" : ""}`}
          style={{ background: statusColour(server.status) }}
        />
        <span className="min-w-0 flex-1 truncate font-display text-[12px] font-semibold text-[var(--text)]">{server.name}</span>
        <EnvironmentBadge environment={server.environment} />
      </div>
      <div className="truncate font-mono text-[10px] text-muted">
        {server.host}:{server.port}
      </div>
      <div className="mt-auto flex gap-1.5">
        {quickLinks(server).map((link) => (
          <button
            key={link.label}
            type="button"
            className="rounded border border-border px-2 py-0.5 font-mono text-[9px] text-muted transition-colors hover:border-green hover:text-green"
            onClick={(event) => {
              event.stopPropagation();
              onNavigate(link.path);
            }}
          >
            {link.label}
          </button>
        ))}
      </div>
    </div>
  );
}
