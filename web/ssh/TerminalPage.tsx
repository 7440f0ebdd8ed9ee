import { useEffect } from "react";
import { useNavigate, useParams } from "react-router";
import { AnimatePresence } from "motion/react";
import { CircleAlert, PanelRightClose, PanelRightOpen, Power, Sparkles, TerminalSquare } from "lucide-react";
import { ServerNotFound } from "../shell/ServerNotFound";
import { useAppStore } from "../shell/store";
import { AiAssistantPanel } from "./AiAssistantPanel";
import { SessionStatusPill } from "./SessionStatusPill";
import { SshTerminal, type ShownStatus } from "./SshTerminal";
import { StatsInspector } from "./stats/StatsInspector";
import { closeSession, openSession } from "./sshSessions";

/**
 * Turns a route id that names a server into one of its sessions: the live one when there is one,
 * otherwise a new one (failed sessions of the server are dropped first). Session ids stay as they are.
 */
function resolveRoute(id: string, navigate: (to: string, options: { replace: boolean }) => void): void {
  const state = useAppStore.getState();
  if (!id || state.sessions.some((s) => s.id === id)) return;
  const server = state.servers.find((s) => s.id === id);
  if (!server) return;
  state.setActiveServer(server.id);
  const live = state.sessions.find(
    (s) => s.protocol === "ssh" && s.server.id === server.id && (s.status === "connecting" || s.status === "connected"),
  );
  if (live) {
    state.setActiveSession(live.id);
    navigate(`/terminal/${live.id}`, { replace: true });
    return;
  }
  for (const failed of state.sessions.filter((s) => s.protocol === "ssh" && s.server.id === server.id)) {
    state.removeSession(failed.id);
  }
  void openSession(server).then((newId) => navigate(`/terminal/${newId}`, { replace: true }));
}

const iconButton = "flex h-6 w-6 items-center justify-center rounded bg-transparent hover:bg-card";

/** The screen at /terminal/:id, where :id is a session id or a server id. */
export function TerminalPage() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const session = useAppStore((state) => state.sessions.find((s) => s.id === id));
  const listedServer = useAppStore((state) => state.servers.find((s) => s.id === id));
  const inspectorOpen = useAppStore((state) => state.inspectorOpen);
  const aiAssistantOpen = useAppStore((state) => state.aiAssistantOpen);
  const themeID = useAppStore((state) => state.themeID);
  const toggleInspector = useAppStore((state) => state.toggleInspector);
  const toggleAIAssistant = useAppStore((state) => state.toggleAIAssistant);

  const server = session?.server ?? listedServer;
  const status: ShownStatus = session?.status ?? "disconnected";

  // Also when the server arrives after the route (before the first sync the list is still empty).
  const serverListed = listedServer !== undefined;
  useEffect(() => {
    resolveRoute(id, navigate);
  }, [id, serverListed, navigate]);

  if (!server) return <ServerNotFound navigate={navigate} />;

  const retry = () => {
    const previous = session?.id;
    void openSession(server).then((newId) => {
      if (previous !== undefined && previous !== newId) useAppStore.getState().removeSession(previous);
      navigate(`/terminal/${newId}`, { replace: true });
    });
  };

  const close = () => {
    if (!session) return;
    closeSession(session.id)
      .catch((error: unknown) => console.error("Failed to close session:", error))
      .finally(() => navigate("/"));
  };

  return (
    <div className="flex min-h-0 flex-1 overflow-hidden">
      <div className="flex min-w-0 flex-1 flex-col">
        <header className="flex h-8 shrink-0 select-none items-center justify-between border-b border-border bg-panel px-3">
          <div className="flex min-w-0 items-center gap-2">
            <TerminalSquare size={11} color="var(--green)" aria-hidden="true" />
            <span className="font-mono text-[11px] text-muted">{server.name}</span>
            <span className="font-mono text-[9px] text-faint">
              {server.username}@{server.host}:{server.port}
            </span>
          </div>
          <div className="flex items-center gap-1">
            <SessionStatusPill status={status} />
            {session && (
              <button
                type="button"
                className="mr-1 flex h-6 w-6 items-center justify-center rounded border border-[rgba(255,59,92,0.2)] bg-[rgba(255,59,92,0.08)]"
                title={status === "connected" ? "Disconnect session" : "Close session"}
                onClick={close}
              >
                <Power size={12} color="var(--red)" aria-hidden="true" />
              </button>
            )}
            <button type="button" className={iconButton} title="Vintral AI Assistant" onClick={toggleAIAssistant}>
              <Sparkles size={13} color={aiAssistantOpen ? "var(--green)" : "var(--text-faint)"} aria-hidden="true" />
            </button>
            <button
              type="button"
              className={iconButton}
              aria-label={inspectorOpen ? "Hide statistics" : "Show statistics"}
              onClick={toggleInspector}
            >
              {inspectorOpen ? (
                <PanelRightClose size={13} color="var(--green)" aria-hidden="true" />
              ) : (
                <PanelRightOpen size={13} color="var(--text-faint)" aria-hidden="true" />
              )}
            </button>
          </div>
        </header>

        {status === "error" ? (
          <div className="flex flex-1 flex-col items-center justify-center gap-3">
            <CircleAlert size={24} color="var(--red)" aria-hidden="true" />
            <p className="font-mono text-[11px] text-red">Connection failed</p>
            {session?.error && (
              <p className="max-w-[20rem] text-center font-mono text-[10px] text-muted">{session.error}</p>
            )}
            <button
              type="button"
              className="mt-2 rounded border border-[var(--border-green)] bg-[var(--green-dim)] px-3 py-1.5 font-mono text-[10px] text-green"
              onClick={retry}
            >
              Retry Connection
            </button>
          </div>
        ) : session ? (
          <div className="relative min-h-0 flex-1">
            <SshTerminal key={`${session.id}|${themeID}`} sessionId={session.id} status={status} />
          </div>
        ) : (
          <div className="flex flex-1 flex-col items-center justify-center gap-3 opacity-40">
            <TerminalSquare size={24} aria-hidden="true" />
            <p className="font-mono text-[11px]">Opening session…</p>
          </div>
        )}
      </div>

      <AnimatePresence>{aiAssistantOpen && <AiAssistantPanel key="assistant" sessionId={session?.id ?? null} />}</AnimatePresence>
      {inspectorOpen && <StatsInspector sessionId={session?.id ?? null} />}
    </div>
  );
}
