import type { MouseEvent, PointerEvent } from "react";
import { Monitor, MonitorPlay, RadioTower, Terminal, TriangleAlert } from "lucide-react";
import type { Server } from "../records";
import { ENVIRONMENT_BADGES, statusColour } from "../serverDisplay";

export interface ServerListItemProps {
  server: Server;
  selected: boolean;
  onSelect: () => void;
  onOpen: () => void;
  onContextMenu: (event: MouseEvent) => void;
  onPointerDown: (event: PointerEvent<HTMLDivElement>) => void;
  /** Why the cloud refused the server's last change, when it did. */
  refusal?: string | null;
}

function ProtocolIcon({ server }: { server: Server }) {
  if (server.connectionType === "vnc") return <MonitorPlay size={12} className="shrink-0 text-green" aria-label="VNC" />;
  if (server.connectionType === "rdp") return <Monitor size={12} className="shrink-0 text-blue" aria-label="RDP" />;
  if (server.useMosh) return <RadioTower size={12} className="shrink-0 text-amber" aria-label="Mosh" />;
  return <Terminal size={12} className="shrink-0 text-faint" aria-label="SSH" />;
}

export function EnvironmentBadge({ environment }: { environment: Server["environment"] }) {
  const badge = ENVIRONMENT_BADGES[environment] ?? ENVIRONMENT_BADGES.other;
  return (
    <span
      className="badge shrink-0"
      style={{ color: badge.colour, background: `color-mix(in srgb, ${badge.colour} 13%, transparent)` }}
    >
      {badge.text}
    </span>
  );
}

export function ServerListItem({ server, selected, onSelect, onOpen, onContextMenu, onPointerDown, refusal }: ServerListItemProps) {
  return (
    <div
      role="treeitem"
      aria-selected={selected}
      data-server-id={server.id}
      className={`flex h-8 select-none items-center gap-2 border-l-2 px-3 ${
        selected ? "border-green bg-[var(--green-dim)]/40" : "border-transparent hover:bg-card"
      }`}
      onClick={onSelect}
      onDoubleClick={onOpen}
      onContextMenu={(event) => {
        event.preventDefault();
        onContextMenu(event);
      }}
      onPointerDown={onPointerDown}
    >
      <span
        className={`h-1.5 w-1.5 shrink-0 rounded-full ${server.status === "online" ? "pulse-green" : ""}`}
        style={{ background: statusColour(server.status) }}
      />
      <ProtocolIcon server={server} />
      <span className={`min-w-0 flex-1 truncate font-mono text-[11px] ${selected ? "text-[var(--text)]" : "text-muted"}`}>
        {server.name}
      </span>
      {refusal && (
        <span className="shrink-0 text-red" title={`Not saved to the cloud: ${refusal}`} data-testid="cloud-refusal">
          <TriangleAlert size={12} aria-label="Not saved to the cloud" />
        </span>
      )}
      <EnvironmentBadge environment={server.environment} />
    </div>
  );
}
