import type { Session } from "../shell/records";

/**
 * The SSH session a server's screens follow: the first live one (connecting or connected) in tab
 * order, else the first of any status, else none.
 */
export function pickServerSession(sessions: readonly Session[], serverId: string): Session | undefined {
  const own = sessions.filter((s) => s.protocol === "ssh" && s.server.id === serverId);
  return own.find((s) => s.status === "connecting" || s.status === "connected") ?? own[0];
}
