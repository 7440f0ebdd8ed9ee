// Row shapes of the cloud tables and their mappings to and from the inventory records.
import type { AuthMethod, ConnectionType, Device, Environment, Server, ServerGroup } from "../inventory/records";

/** A `servers` row as read back from the cloud. */
export interface ServerRow {
  id: string;
  user_id: string;
  name: string;
  host: string;
  port: number;
  username: string;
  auth_method: AuthMethod;
  private_key_id: string | null;
  group_id: string | null;
  group: string | null;
  environment: Environment;
  colour: string;
  tags: string[] | null;
  order_index: number;
  notes: string | null;
  updated_at: string | null;
  connection_type: ConnectionType | "" | null;
  use_mosh: boolean | null;
  vnc_port: number | null;
  rdp_port: number | null;
}

/** A `servers` row as written: columns whose field is absent are left out, so an upsert keeps them. */
export type ServerRowWrite = Omit<ServerRow, "private_key_id" | "vnc_port" | "rdp_port"> &
  Partial<Pick<ServerRow, "private_key_id" | "vnc_port" | "rdp_port">>;

export interface ServerGroupRow {
  id: string;
  user_id: string;
  name: string;
  colour: string;
  order_index: number;
  parent_id: string | null;
}

export interface DeviceRow {
  id: string;
  user_id: string;
  name: string;
  type: string | null;
  last_active: string | null;
  has_active_sessions: boolean | null;
}

export interface UserSettingsRow {
  user_id: string;
  ui_font: string | null;
  updated_at: string;
}

export function serverFromRow(row: ServerRow): Server {
  const server: Server = {
    id: row.id,
    userId: row.user_id,
    name: row.name,
    host: row.host,
    port: row.port,
    username: row.username,
    authMethod: row.auth_method,
    privateKeyId: row.private_key_id,
    group: row.group,
    environment: row.environment,
    colour: row.colour,
    tags: row.tags ?? [],
    orderIndex: row.order_index,
    notes: row.notes,
    updatedAt: row.updated_at,
    connectionType: row.connection_type || "ssh",
    useMosh: row.use_mosh ?? false,
    vncPort: row.vnc_port,
    rdpPort: row.rdp_port,
    status: "offline",
    cpuUsage: 0,
    os: "Linux",
    isConnected: false,
  };
  if (row.group_id !== null) server.groupId = row.group_id;
  return server;
}

/**
 * The row for an upsert of `server` owned by `userId`, stamped with `now`.
 * Fields no editor shows (private key id, VNC and RDP ports) are left out when absent so the
 * stored values survive; the group, the legacy group name and the notes are written as null
 * when absent, because their absence means the user has none.
 */
export function serverToRow(server: Server, userId: string, now: Date = new Date()): ServerRowWrite {
  const row: ServerRowWrite = {
    id: server.id,
    user_id: userId,
    name: server.name,
    host: server.host,
    port: server.port,
    username: server.username,
    auth_method: server.authMethod,
    ...(server.privateKeyId !== undefined ? { private_key_id: server.privateKeyId } : {}),
    group_id: server.groupId ?? null,
    group: server.group ?? null,
    environment: server.environment,
    colour: server.colour,
    tags: server.tags,
    order_index: server.orderIndex,
    notes: server.notes ?? null,
    updated_at: now.toISOString(),
    connection_type: server.connectionType,
    use_mosh: server.useMosh,
    ...(server.vncPort !== undefined ? { vnc_port: server.vncPort } : {}),
    ...(server.rdpPort !== undefined ? { rdp_port: server.rdpPort } : {}),
  };
  return row;
}

export function groupFromRow(row: ServerGroupRow): ServerGroup {
  const group: ServerGroup = {
    id: row.id,
    userId: row.user_id,
    name: row.name,
    colour: row.colour,
    orderIndex: row.order_index,
  };
  if (row.parent_id !== null) group.parentId = row.parent_id;
  return group;
}

export function groupToRow(group: ServerGroup, userId: string): ServerGroupRow {
  return {
    id: group.id,
    user_id: userId,
    name: group.name,
    colour: group.colour,
    order_index: group.orderIndex,
    parent_id: group.parentId ?? null,
  };
}

export function deviceFromRow(row: DeviceRow, currentDeviceId: string | null, now: Date = new Date()): Device {
  return {
    id: row.id,
    name: row.name,
    type: row.type ?? "unknown",
    lastActive: row.last_active === null ? now : new Date(row.last_active),
    hasActiveSessions: row.has_active_sessions ?? false,
    isCurrent: row.id === currentDeviceId,
  };
}
