import { Cloud } from "lucide-react";
import { useAppStore } from "../store";
import { sessionStatusColour, syncStatusColour } from "./chromeColours";
import { sessionCountText, sessionStatusText, syncStatusText } from "./statusTexts";

/** The bottom bar: the active session's state and address at the left, sync state and session count at the right. */
export function StatusBar() {
  const sessions = useAppStore((s) => s.sessions);
  const activeSessionId = useAppStore((s) => s.activeSessionId);
  const syncStatus = useAppStore((s) => s.syncStatus);
  const active = sessions.find((s) => s.id === activeSessionId);
  const count = sessionCountText(sessions.length);

  return (
    <footer className="flex h-[var(--statusbar-height)] shrink-0 select-none items-center justify-between border-t border-white/[0.06] bg-[var(--bg-statusbar)] px-3 font-mono text-[9px]">
      <div className="flex items-center gap-3">
        <span className="flex items-center gap-1.5 text-white/30">
          <span
            data-testid="session-status-dot"
            className="h-[5px] w-[5px] rounded-full"
            style={{ background: sessionStatusColour(active?.status ?? "disconnected") }}
          />
          {sessionStatusText(active?.status)}
        </span>
        {active && (
          <>
            <span className="text-white/30">{`${active.server.name} · ${active.server.host}:${active.server.port}`}</span>
            <span className="text-white/25">{active.server.os}</span>
          </>
        )}
      </div>
      <div className="flex items-center gap-3">
        <span className="flex items-center gap-1 text-white/30">
          <Cloud data-testid="sync-status-glyph" size={9} style={{ color: syncStatusColour(syncStatus) }} />
          {syncStatusText(syncStatus)}
        </span>
        {count && <span className="text-white/25">{count}</span>}
      </div>
    </footer>
  );
}
