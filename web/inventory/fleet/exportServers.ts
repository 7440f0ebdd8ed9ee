// The whole inventory as a JSON file that the "Vintral JSON" import reads back. No ids, no
// account, no key ids and never a password: only what describes each server.
import { useAppStore } from "../../shell/store";
import type { Server, ServerGroup } from "../records";
import { groupOfServer, makeGroupLookup } from "../sidebar/tree";

/** Keys of each exported server, in the order written. */
const EXPORTED_KEYS = [
  "name",
  "host",
  "port",
  "username",
  "authMethod",
  "group",
  "environment",
  "colour",
  "tags",
  "orderIndex",
  "notes",
  "connectionType",
  "useMosh",
  "vncPort",
  "rdpPort",
] as const;

export type ExportedServer = Partial<Record<(typeof EXPORTED_KEYS)[number], unknown>>;

export interface ServerExport {
  version: 1;
  exportedAt: string;
  servers: ExportedServer[];
}

export function exportFileName(now: Date): string {
  return `vintral-servers-${now.toISOString().slice(0, 10)}.json`;
}

export function buildServerExport(servers: readonly Server[], groups: readonly ServerGroup[], now: Date): ServerExport {
  const lookup = makeGroupLookup(groups);
  return {
    version: 1,
    exportedAt: now.toISOString(),
    servers: servers.map((server) => {
      const entry: ExportedServer = {};
      for (const key of EXPORTED_KEYS) {
        // The holding group's name, else the legacy name, else no key; otherwise an absent field
        // stays absent and null stays null.
        const value = key === "group" ? (groupOfServer(server, lookup)?.name ?? server.group ?? undefined) : server[key];
        if (value !== undefined) entry[key] = value;
      }
      return entry;
    }),
  };
}

export function serverExportText(servers: readonly Server[], groups: readonly ServerGroup[], now: Date): string {
  return JSON.stringify(buildServerExport(servers, groups, now), null, 2);
}

/** Hands the store's servers to the web view as a download. */
export function exportServers(): void {
  const { servers, groups } = useAppStore.getState();
  const now = new Date();
  const url = URL.createObjectURL(new Blob([serverExportText(servers, groups, now)], { type: "application/json" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = exportFileName(now);
  document.body.append(link);
  try {
    link.click();
  } finally {
    link.remove();
    URL.revokeObjectURL(url);
  }
}
