// Our own export read back: the servers list of the file, or a bare list of its entries. What the
// export writes comes back (connection type, environment, colour, mosh flag and the VNC and RDP
// ports) when it holds a value this program can use; anything else takes the import defaults.
import { CONNECTION_TYPES, ENVIRONMENTS, type ConnectionType, type Environment } from "../records";
import {
  acceptServer,
  FORMAT_NOT_RECOGNISED,
  ImportFormatError,
  isValidPort,
  newCollector,
  NO_SERVERS_FOUND,
  skipEntry,
  type Candidate,
  type ImportResult,
} from "./importResult";

const asText = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);
const COLOUR = /^(#[0-9a-f]{3,8}|var\(--[a-z-]+\))$/i;

function portOf(value: unknown): number | undefined {
  return typeof value === "number" && isValidPort(value) ? value : undefined;
}

export function parseExportJson(text: string): ImportResult {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new ImportFormatError(FORMAT_NOT_RECOGNISED);
  }
  const entries = Array.isArray(value)
    ? value
    : value !== null && typeof value === "object" && Array.isArray((value as { servers?: unknown }).servers)
      ? (value as { servers: unknown[] }).servers
      : [];
  if (entries.length === 0) throw new ImportFormatError(NO_SERVERS_FOUND);

  const collector = newCollector();
  for (const raw of entries) {
    if (raw === null || typeof raw !== "object" || Array.isArray(raw)) {
      skipEntry(collector);
      continue;
    }
    const entry = raw as Record<string, unknown>;
    const host = asText(entry.host) ?? "";
    const name = asText(entry.name) ?? (host || "Imported");
    const group = asText(entry.group);
    const notes = asText(entry.notes);
    const connectionType = CONNECTION_TYPES.includes(entry.connectionType as ConnectionType) ? (entry.connectionType as ConnectionType) : "ssh";
    const environment = ENVIRONMENTS.includes(entry.environment as Environment) ? (entry.environment as Environment) : undefined;
    const colour = asText(entry.colour);
    const vncPort = portOf(entry.vncPort);
    const rdpPort = portOf(entry.rdpPort);
    // A port that is present but no number cannot be used: 22 then, as for a missing one.
    const port = typeof entry.port === "number" ? entry.port : Number.NaN;
    const extra: Candidate["extra"] = { connectionType };
    if (environment !== undefined) extra.environment = environment;
    if (colour !== undefined && COLOUR.test(colour)) extra.colour = colour;
    if (typeof entry.useMosh === "boolean") extra.useMosh = entry.useMosh;
    if (vncPort !== undefined) extra.vncPort = vncPort;
    if (rdpPort !== undefined) extra.rdpPort = rdpPort;
    const keyAuth = connectionType === "ssh" && (entry.authMethod === "key" || entry.authMethod === "privateKey");
    acceptServer(collector, {
      name,
      host,
      port: Number.isInteger(port) || Number.isNaN(port) ? port : Number.NaN,
      username: asText(entry.username) ?? "",
      authMethod: keyAuth ? "key" : "password",
      ...(group !== undefined && group !== "" ? { group } : {}),
      tags: Array.isArray(entry.tags) ? entry.tags.filter((tag): tag is string => typeof tag === "string") : ["imported", "vintral"],
      ...(notes !== undefined && notes !== "" ? { notes } : {}),
      noUserWarning: null,
      label: name,
      extra,
    });
  }
  return collector.result;
}
