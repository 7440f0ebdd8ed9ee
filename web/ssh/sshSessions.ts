// The one way screens open and close SSH sessions. Nothing is kept here: every call reads the
// store as it is at that moment, so any number of screens can use it together.
import { invoke, listen } from "../shell/bridge";
import type { Server } from "../inventory/records";
import { serverPasswordService } from "../inventory/saveServer";
import type { Session } from "../shell/records";
import { useAppStore } from "../shell/store";
import { closePromptInbox, openPromptInbox } from "./authPromptInbox";

/** Values that take precedence over the server record and the credential store. */
export interface SessionCredentials {
  username?: string;
  password?: string;
}

export interface OpenSessionOptions {
  /** Show the server's live SSH session instead of opening another one. */
  reuseExisting?: boolean;
}

export interface SshSessions {
  openSession(server: Server, credentials?: SessionCredentials, options?: OpenSessionOptions): Promise<string>;
  closeSession(id: string): Promise<void>;
  executeCommand(id: string, command: string): Promise<string>;
  isConnected(id: string): Promise<boolean>;
}

/** Where a private key lives in the credential store; nothing in the program writes it. */
export function privateKeyService(privateKeyId: string): string {
  return `vintral.ssh.key.${privateKeyId}`;
}

let lastIdMillis = 0;

/**
 * "session-<server id>-<epoch ms>". Two sessions opened within one millisecond would share an id and
 * the host would keep only one of them, so the time part never repeats within this page.
 */
function newSessionId(serverId: string, now: number): string {
  lastIdMillis = Math.max(Math.floor(now), lastIdMillis + 1);
  return `session-${serverId}-${lastIdMillis}`;
}

function findLiveSession(sessions: readonly Session[], serverId: string): Session | undefined {
  return sessions.find(
    (s) => s.protocol === "ssh" && s.server.id === serverId && (s.status === "connecting" || s.status === "connected"),
  );
}

/** A stored secret, or undefined when there is none or the store cannot be read. */
async function loadSecret(service: string, key: string): Promise<string | undefined> {
  try {
    const value = await invoke<unknown>("keychain_load", { service, key });
    return typeof value === "string" ? value : undefined;
  } catch {
    return undefined;
  }
}

function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * Marks the session "disconnected" when the host says its shell has ended (the remote side exited,
 * the connection dropped, or the session was closed). The subscription ends with that one event.
 */
async function followShellEnd(id: string): Promise<void> {
  try {
    const unlisten = await listen(`ssh-shell-ended-${id}`, () => {
      unlisten();
      useAppStore.getState().updateSessionStatus(id, "disconnected");
    });
  } catch {
    // Without the subscription the session keeps its status; the terminal still says it ended.
  }
}

async function connect(id: string, server: Server, credentials: SessionCredentials | undefined): Promise<void> {
  // Listening before the host can ask: the first prompt reaches the view however late it subscribes.
  await openPromptInbox(id);
  try {
    await connectListening(id, server, credentials);
  } finally {
    closePromptInbox(id);
  }
}

async function connectListening(id: string, server: Server, credentials: SessionCredentials | undefined): Promise<void> {
  const typedName = credentials?.username?.trim() ?? "";
  const username = typedName !== "" ? typedName : server.username;

  let password = credentials?.password ? credentials.password : undefined;
  if (password === undefined && server.authMethod === "password") {
    password = await loadSecret(serverPasswordService(server.id), server.id);
  }
  let privateKey: string | undefined;
  if (server.authMethod === "key" && server.privateKeyId) {
    privateKey = await loadSecret(privateKeyService(server.privateKeyId), server.privateKeyId);
  }

  const args: Record<string, unknown> = {
    id,
    host: server.host,
    port: server.port,
    username,
    authMethod: server.authMethod,
  };
  if (password !== undefined) args.password = password;
  if (privateKey !== undefined) args.privateKey = privateKey;

  const store = useAppStore.getState();
  try {
    await invoke("ssh_connect", args);
  } catch (error) {
    store.updateSessionStatus(id, "error", failureText(error));
    return;
  }
  if (useAppStore.getState().sessions.some((s) => s.id === id)) {
    await followShellEnd(id);
    store.updateSessionStatus(id, "connected");
  } else {
    // Closed while it was connecting: no tab refers to it any more, so the host lets it go.
    invoke("ssh_disconnect", { id }).catch(() => {});
  }
}

export function openSession(
  server: Server,
  credentials?: SessionCredentials,
  options?: OpenSessionOptions,
): Promise<string> {
  const store = useAppStore.getState();
  if (options?.reuseExisting) {
    const live = findLiveSession(store.sessions, server.id);
    if (live) {
      store.setActiveSession(live.id);
      return Promise.resolve(live.id);
    }
  }
  const now = Date.now();
  const id = newSessionId(server.id, now);
  const opened = new Date(now);
  store.addSession({
    id,
    server,
    protocol: "ssh",
    connectedAt: opened,
    lastActivity: opened,
    status: "connecting",
  });
  store.setActiveSession(id);
  void connect(id, server, credentials).catch(() => {});
  return Promise.resolve(id);
}

export async function closeSession(id: string): Promise<void> {
  try {
    await invoke("ssh_disconnect", { id });
  } catch {
    // The record goes away whatever the host says.
  }
  useAppStore.getState().removeSession(id);
}

export function executeCommand(id: string, command: string): Promise<string> {
  return invoke<string>("ssh_execute", { id, command });
}

export function isConnected(id: string): Promise<boolean> {
  return invoke<boolean>("ssh_is_connected", { id });
}

const SSH_SESSIONS: SshSessions = { openSession, closeSession, executeCommand, isConnected };

/** The session manager's operations; the same object for every caller. */
export function useSshSessions(): SshSessions {
  return SSH_SESSIONS;
}
