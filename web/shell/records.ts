import type { Server } from "../inventory/records";

/**
 * "disconnected": the session's shell has ended (the remote side exited or the connection dropped).
 * Screens also show "disconnected" where there is no session at all.
 */
export type SessionStatus = "connecting" | "connected" | "error" | "disconnected";

/** One open connection, shown as one tab. */
export interface Session {
  /**
   * SSH: "session-" + server id + "-" + epoch milliseconds; RDP: a random UUID.
   * It is part of host event names, so it holds only letters, digits, '-', '/', ':' and '_'.
   */
  id: string;
  /** The server as it was when the session opened; later edits of the server do not reach it. */
  server: Server;
  protocol: "ssh" | "rdp";
  connectedAt: Date;
  lastActivity: Date;
  status: SessionStatus;
  /** Present only while `status` is "error". */
  error?: string;
}

export type SyncStatus = "idle" | "syncing" | "synced" | "error";

export interface SyncLogEntry {
  id: string;
  timestamp: Date;
  action: string;
  detail?: string;
}
