import type { Session } from "../records";

/** Where a session's screen lives: RDP pages are per server, terminal pages per session. */
export function sessionRoute(session: Pick<Session, "id" | "protocol" | "server">): string {
  return session.protocol === "rdp" ? `/rdp/${session.server.id}` : `/terminal/${session.id}`;
}
