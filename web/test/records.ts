// Small record factories for tests: a complete record with plain values, changed where the test cares.
import type { Server, ServerGroup } from "../inventory/records";
import type { Session } from "../shell/records";

export function makeServer(overrides: Partial<Server> = {}): Server {
  return {
    id: "srv-1",
    name: "web1",
    host: "10.0.0.5",
    port: 22,
    username: "root",
    authMethod: "password",
    environment: "other",
    colour: "#00FF41",
    tags: [],
    orderIndex: 0,
    connectionType: "ssh",
    useMosh: false,
    status: "offline",
    cpuUsage: 0,
    os: "Linux",
    isConnected: false,
    ...overrides,
  };
}

export function makeGroup(overrides: Partial<ServerGroup> = {}): ServerGroup {
  return { id: "grp-1", name: "Production", colour: "#00FF41", orderIndex: 0, ...overrides };
}

export function makeSession(overrides: Partial<Session> = {}): Session {
  const server = overrides.server ?? makeServer();
  const opened = new Date(0);
  return {
    id: `session-${server.id}-0`,
    server,
    protocol: "ssh",
    connectedAt: opened,
    lastActivity: opened,
    status: "connecting",
    ...overrides,
  };
}
