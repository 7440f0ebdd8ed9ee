// The sample inventory shown to a signed-out user with an empty store. It never leaves this
// machine: it is removed as soon as a user signs in, before the first pull.
import { useAppStore } from "../shell/store";
import type { Server, ServerGroup } from "./records";

export const SAMPLE_GROUPS: readonly ServerGroup[] = [
  { id: "1", name: "Production", colour: "#FF3B5C", orderIndex: 0 },
  { id: "2", name: "Staging", colour: "#FFB800", orderIndex: 1 },
  { id: "3", name: "Development", colour: "#00C8FF", orderIndex: 2 },
];

type SampleRow = Pick<
  Server,
  | "id" | "name" | "host" | "username" | "authMethod" | "group" | "environment" | "colour" | "tags"
  | "orderIndex" | "status" | "cpuUsage" | "os" | "isConnected"
>;

const rows: SampleRow[] = [
  { id: "srv-1", name: "web-prod-01", host: "10.0.1.10", username: "deploy", authMethod: "key", group: "Production", environment: "production", colour: "#FF3B5C", tags: ["nginx", "node"], orderIndex: 0, status: "online", cpuUsage: 34, os: "Ubuntu 22.04", isConnected: true },
  { id: "srv-2", name: "api-prod-01", host: "10.0.1.11", username: "deploy", authMethod: "key", group: "Production", environment: "production", colour: "#FF3B5C", tags: ["api", "docker"], orderIndex: 1, status: "online", cpuUsage: 67, os: "Ubuntu 22.04", isConnected: false },
  { id: "srv-3", name: "db-prod-01", host: "10.0.1.20", username: "admin", authMethod: "password", group: "Production", environment: "production", colour: "#FF3B5C", tags: ["postgres", "redis"], orderIndex: 2, status: "warning", cpuUsage: 89, os: "Debian 12", isConnected: false },
  { id: "srv-4", name: "staging-01", host: "10.0.2.10", username: "deploy", authMethod: "key", group: "Staging", environment: "staging", colour: "#FFB800", tags: [], orderIndex: 0, status: "online", cpuUsage: 12, os: "Ubuntu 22.04", isConnected: false },
  { id: "srv-5", name: "dev-local", host: "192.168.1.100", username: "localdev", authMethod: "password", group: "Development", environment: "development", colour: "#00C8FF", tags: ["local"], orderIndex: 0, status: "offline", cpuUsage: 0, os: "macOS", isConnected: false },
  { id: "srv-6", name: "k8s-worker-01", host: "10.0.3.50", username: "admin", authMethod: "key", group: "Production", environment: "production", colour: "#FF3B5C", tags: ["k8s", "docker"], orderIndex: 3, status: "online", cpuUsage: 42, os: "Ubuntu 22.04", isConnected: false },
];

export const SAMPLE_SERVERS: readonly Server[] = rows.map((row) => ({
  ...row,
  port: 22,
  connectionType: "ssh",
  useMosh: false,
}));

const SAMPLE_SERVER_IDS: ReadonlySet<string> = new Set(SAMPLE_SERVERS.map((server) => server.id));
const SAMPLE_GROUP_IDS: ReadonlySet<string> = new Set(SAMPLE_GROUPS.map((group) => group.id));

/** Whether the id is one the sample inventory uses (real records have random UUIDs). */
export function isSampleRecordId(kind: "server" | "group", id: string): boolean {
  return (kind === "server" ? SAMPLE_SERVER_IDS : SAMPLE_GROUP_IDS).has(id);
}

let seeded = false;

export function seedSampleData(): void {
  const store = useAppStore.getState();
  store.setGroups(SAMPLE_GROUPS.map((group) => ({ ...group })));
  store.setServers(SAMPLE_SERVERS.map((server) => ({ ...server, tags: [...server.tags] })));
  seeded = true;
}

/** Takes the sample records out of the store, leaving anything else; does nothing when none was placed. */
export function removeSampleData(): void {
  if (!seeded) return;
  seeded = false;
  const store = useAppStore.getState();
  store.setServers(store.servers.filter((server) => !SAMPLE_SERVER_IDS.has(server.id)));
  store.setGroups(store.groups.filter((group) => !SAMPLE_GROUP_IDS.has(group.id)));
}
