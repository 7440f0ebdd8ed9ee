import { useState, type MouseEvent } from "react";
import { useNavigate } from "react-router";
import { AnimatePresence, motion, useIsPresent } from "motion/react";
import { Monitor, PanelLeft, Plus, Terminal, X } from "lucide-react";
import type { Session } from "../records";
import { useAppStore } from "../store";
import { environmentColour } from "./chromeColours";
import { DRAG_REGION } from "./dragRegion";
import { sessionRoute } from "./sessionRoute";
import { TabContextMenu } from "./TabContextMenu";
import { closeTabSession, closeTabSessions, duplicateTabSession, reconnectTabSession } from "./tabSessions";
import { useTabSshSessions } from "./tabSshSessions";

interface OpenMenu {
  session: Session;
  x: number;
  y: number;
}

const logFailure = (error: unknown) => console.error(error);

interface SessionTabProps {
  session: Session;
  active: boolean;
  onActivate: () => void;
  onClose: () => void;
}

function SessionTab({ session, active, onActivate, onClose }: SessionTabProps) {
  // A closing tab hands the bar over at once instead of carrying it while it shrinks away.
  const present = useIsPresent();
  const look = active ? "bg-[rgba(0,255,65,0.06)] text-[var(--text)]" : "bg-transparent text-muted hover:bg-white/[0.03]";
  return (
    <motion.div
      role="tab"
      aria-selected={active}
      data-session-id={session.id}
      initial={{ width: 0, opacity: 0 }}
      animate={{ width: "auto", opacity: 1 }}
      exit={{ width: 0, opacity: 0 }}
      transition={{ duration: 0.15, ease: "easeOut" }}
      onClick={onActivate}
      className={`titlebar-no-drag relative flex h-full shrink-0 cursor-pointer items-center gap-[6px] overflow-hidden whitespace-nowrap border-none px-3 ${look}`}
    >
      {active && present && <motion.div layoutId="active-tab-bar" className="absolute inset-x-0 top-0 h-[2px] bg-green" />}
      <span className="h-[5px] w-[5px] shrink-0 rounded-full" style={{ background: environmentColour(session.server.environment) }} />
      {session.protocol === "rdp" ? (
        <Monitor size={11} className="shrink-0 text-blue" />
      ) : (
        <Terminal size={11} className="shrink-0 text-green" />
      )}
      <span className="font-mono text-[11px]">{session.server.name}</span>
      <button
        type="button"
        aria-label={`Close ${session.server.name}`}
        onClick={(event) => {
          event.stopPropagation();
          onClose();
        }}
        className="flex h-4 w-4 shrink-0 items-center justify-center rounded border-none bg-transparent text-faint hover:bg-white/10 hover:text-[var(--text)]"
      >
        <X size={10} />
      </button>
    </motion.div>
  );
}

/** One tab per open session, the new-connection button and a drag area; right-click opens a tab's menu. */
export function SessionTabBar() {
  const sessions = useAppStore((s) => s.sessions);
  const activeSessionId = useAppStore((s) => s.activeSessionId);
  const sidebarOpen = useAppStore((s) => s.sidebarOpen);
  const setActiveSession = useAppStore((s) => s.setActiveSession);
  const setActiveView = useAppStore((s) => s.setActiveView);
  const toggleSidebar = useAppStore((s) => s.toggleSidebar);
  const ssh = useTabSshSessions();
  const navigate = useNavigate();
  const [menu, setMenu] = useState<OpenMenu | null>(null);

  const openMenu = (event: MouseEvent) => {
    const tab = event.target instanceof Element ? event.target.closest("[data-session-id]") : null;
    const id = tab?.getAttribute("data-session-id");
    const session = useAppStore.getState().sessions.find((s) => s.id === id);
    if (!session) return;
    event.preventDefault();
    setMenu({ session, x: event.clientX, y: event.clientY });
  };

  const othersThan = (session: Session) => useAppStore.getState().sessions.filter((s) => s.id !== session.id);

  return (
    <div
      role="tablist"
      onContextMenu={openMenu}
      className="flex h-[var(--tabbar-height)] shrink-0 select-none items-stretch overflow-x-auto overflow-y-hidden border-b border-border bg-[var(--bg-tabbar)]"
    >
      {!sidebarOpen && (
        <button
          type="button"
          title="Show Sidebar"
          aria-label="Show Sidebar"
          onClick={toggleSidebar}
          className="titlebar-no-drag flex h-full shrink-0 items-center border-0 border-r border-border bg-transparent px-3 text-muted hover:text-[var(--text)]"
        >
          <PanelLeft size={16} />
        </button>
      )}
      <AnimatePresence initial={false}>
        {sessions.map((session) => (
          <SessionTab
            key={session.id}
            session={session}
            active={session.id === activeSessionId}
            onActivate={() => {
              setActiveSession(session.id);
              navigate(sessionRoute(session));
            }}
            onClose={() => closeTabSession(session, ssh).catch(logFailure)}
          />
        ))}
      </AnimatePresence>
      <button
        type="button"
        title="New connection"
        aria-label="New connection"
        onClick={() => {
          setActiveView("servers");
          navigate("/");
        }}
        className="titlebar-no-drag flex h-full shrink-0 items-center border-none bg-transparent px-2 text-faint hover:text-muted"
      >
        <Plus size={12} />
      </button>
      <div {...DRAG_REGION} className="titlebar-drag min-w-[40px] flex-1" />
      {menu && (
        <TabContextMenu
          key={`${menu.session.id}@${menu.x},${menu.y}`}
          x={menu.x}
          y={menu.y}
          onHide={() => setMenu(null)}
          onClose={() => closeTabSession(menu.session, ssh).catch(logFailure)}
          onDuplicate={() => duplicateTabSession(menu.session, ssh, navigate).catch(logFailure)}
          onReconnect={() => reconnectTabSession(menu.session, ssh, navigate).catch(logFailure)}
          onCloseOthers={() => closeTabSessions(othersThan(menu.session), ssh)}
          onCloseAll={() => closeTabSessions(useAppStore.getState().sessions, ssh)}
        />
      )}
    </div>
  );
}
