// What the tab bar and its menu do to a session: close it, open it again, or open a second one.
import { invoke } from "../bridge";
import type { Server } from "../../inventory/records";
import type { Session } from "../records";
import { useAppStore } from "../store";

/** The part of the SSH session manager that tabs use. */
export interface TabSshSessions {
  openSession(server: Server): Promise<string>;
  closeSession(id: string): Promise<void>;
}

export type Navigate = (path: string) => void;

/**
 * Closes one session without navigating. An RDP tab goes even when the host cannot disconnect it;
 * an SSH session is closed by the session manager.
 */
export async function closeTabSession(session: Session, ssh: TabSshSessions): Promise<void> {
  if (session.protocol === "rdp") {
    try {
      await invoke("rdp_disconnect", { id: session.id });
    } catch {
      // The tab goes whatever the host says; the viewer is gone with it.
    }
    useAppStore.getState().removeSession(session.id);
    return;
  }
  await ssh.closeSession(session.id);
}

/** Starts closing each session at once, without waiting; a failure goes to the console. */
export function closeTabSessions(sessions: readonly Session[], ssh: TabSshSessions): void {
  for (const session of sessions) {
    closeTabSession(session, ssh).catch((error: unknown) => console.error(error));
  }
}

/** RDP: shows the server's RDP page. SSH: a second session to the same server, then its terminal. */
export async function duplicateTabSession(session: Session, ssh: TabSshSessions, navigate: Navigate): Promise<void> {
  if (session.protocol === "rdp") {
    navigate(`/rdp/${session.server.id}`);
    return;
  }
  const id = await ssh.openSession(session.server);
  navigate(`/terminal/${id}`);
}

/** Closes the session and waits for it (a failure is logged and the step goes on), then duplicates it. */
export async function reconnectTabSession(session: Session, ssh: TabSshSessions, navigate: Navigate): Promise<void> {
  try {
    await closeTabSession(session, ssh);
  } catch (error) {
    console.error(error);
  }
  await duplicateTabSession(session, ssh, navigate);
}
