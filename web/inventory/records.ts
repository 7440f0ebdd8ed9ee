// The inventory records shared by every screen. Passwords and private keys never live here:
// they stay in the operating system's credential store, addressed by server or key id.

export type Environment = "production" | "staging" | "development" | "other";
export type ConnectionType = "ssh" | "vnc" | "rdp";
export type AuthMethod = "password" | "key";
export type ServerStatus = "online" | "warning" | "offline";

export const ENVIRONMENTS: readonly Environment[] = ["production", "staging", "development", "other"];
export const CONNECTION_TYPES: readonly ConnectionType[] = ["ssh", "vnc", "rdp"];
export const AUTH_METHODS: readonly AuthMethod[] = ["password", "key"];
export const SERVER_STATUSES: readonly ServerStatus[] = ["online", "warning", "offline"];

/**
 * One managed machine. Optional fields may be absent, which differs from holding an empty value;
 * records read from the cloud carry null where the row's column is null.
 */
export interface Server {
  id: string;
  userId?: string;
  name: string;
  host: string;
  port: number;
  username: string;
  authMethod: AuthMethod;
  privateKeyId?: string | null;
  groupId?: string;
  /** Legacy group name, used only when `groupId` is absent. */
  group?: string | null;
  environment: Environment;
  colour: string;
  tags: string[];
  orderIndex: number;
  notes?: string | null;
  updatedAt?: string | null;
  connectionType: ConnectionType;
  useMosh: boolean;
  vncPort?: number | null;
  rdpPort?: number | null;
  status: ServerStatus;
  cpuUsage: number;
  os: string;
  isConnected: boolean;
}

/** One folder of the sidebar tree; groups nest through `parentId` (absent at the top level). */
export interface ServerGroup {
  id: string;
  userId?: string;
  name: string;
  colour: string;
  orderIndex: number;
  parentId?: string;
}

/** One installation signed in to the account. */
export interface Device {
  id: string;
  name: string;
  type: string;
  lastActive: Date;
  hasActiveSessions: boolean;
  isCurrent: boolean;
}
