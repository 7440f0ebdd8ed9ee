// What every import parser returns, and the checks every imported server passes on its way in.
import type { AuthMethod, ConnectionType, Environment, Server } from "../records";

export interface ImportResult {
  servers: Server[];
  warnings: string[];
  /** Entries recognised as connections but left out. */
  skippedCount: number;
}

/** The file as a whole cannot be used; its message is shown as it is. */
export class ImportFormatError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ImportFormatError";
  }
}

export const FORMAT_NOT_RECOGNISED = "File format not recognised.";
export const NO_SERVERS_FOUND = "No servers found in the file.";

export const IMPORTED_COLOUR = "#00FF41";
export const DEFAULT_SSH_PORT = 22;

/** What a parser reads from one entry. */
export interface ImportedFields {
  name: string;
  host: string;
  port: number;
  username: string;
  authMethod: AuthMethod;
  group?: string;
  tags: string[];
  orderIndex: number;
  notes?: string;
  /** Only our own export carries these. */
  environment?: Environment;
  colour?: string;
  connectionType?: ConnectionType;
  useMosh?: boolean;
  vncPort?: number;
  rdpPort?: number;
}

export function normaliseImportedServer(fields: ImportedFields): Server {
  const server: Server = {
    id: crypto.randomUUID(),
    name: fields.name,
    host: fields.host,
    port: fields.port,
    username: fields.username,
    authMethod: fields.authMethod,
    environment: fields.environment ?? "other",
    colour: fields.colour ?? IMPORTED_COLOUR,
    tags: fields.tags,
    orderIndex: fields.orderIndex,
    connectionType: fields.connectionType ?? "ssh",
    useMosh: fields.useMosh ?? false,
    status: "offline",
    cpuUsage: 0,
    os: "Linux",
    isConnected: false,
  };
  if (fields.group !== undefined) server.group = fields.group;
  if (fields.notes !== undefined) server.notes = fields.notes;
  if (fields.vncPort !== undefined) server.vncPort = fields.vncPort;
  if (fields.rdpPort !== undefined) server.rdpPort = fields.rdpPort;
  return server;
}

/** The decimal integer at the start of the text (after blanks), or NaN. */
export function wholeNumber(text: string | undefined | null): number {
  if (text === undefined || text === null) return Number.NaN;
  return Number.parseInt(text, 10);
}

export function isValidPort(port: number): boolean {
  return Number.isInteger(port) && port >= 1 && port <= 65535;
}

// Control characters and blanks in a host would change what an ssh or rdp target, a URL or a
// connection file means; a leading "-" would read as an option.
const UNUSABLE_HOST = /[\p{Cc}\s]/u;
const CONTROL_CHARACTERS = /\p{Cc}/gu;

export function isUsableHost(host: string): boolean {
  return host !== "" && !UNUSABLE_HOST.test(host) && !host.startsWith("-");
}

/** Collects one parser's servers, warnings and skipped entries. */
export interface ImportCollector {
  result: ImportResult;
}

export function newCollector(): ImportCollector {
  return { result: { servers: [], warnings: [], skippedCount: 0 } };
}

export function skipEntry(collector: ImportCollector): void {
  collector.result.skippedCount++;
}

export interface Candidate {
  name: string;
  host: string;
  /** The port as read: NaN or 0 when missing or not a number, both silently 22. */
  port: number;
  username: string;
  authMethod: AuthMethod;
  group?: string;
  tags: string[];
  notes?: string;
  /** The warning when there is no user name, e.g. "web: no username specified"; null for none. */
  noUserWarning: string | null;
  /** How the entry is named in other warnings. */
  label: string;
  extra?: Pick<ImportedFields, "environment" | "colour" | "connectionType" | "useMosh" | "vncPort" | "rdpPort">;
}

/**
 * Accepts one entry: an unusable host skips it with a warning; a port outside 1..65535 becomes 22
 * with a warning; control characters leave the user name.
 */
export function acceptServer(collector: ImportCollector, candidate: Candidate): void {
  const { result } = collector;
  if (!isUsableHost(candidate.host)) {
    result.skippedCount++;
    result.warnings.push(`${printable(candidate.label)}: host is not a usable address, skipped`);
    return;
  }
  let port = candidate.port;
  if (Number.isNaN(port) || port === 0) port = DEFAULT_SSH_PORT;
  else if (!isValidPort(port)) {
    result.warnings.push(`${printable(candidate.label)}: port ${port} is out of range, using 22`);
    port = DEFAULT_SSH_PORT;
  }
  const username = candidate.username.replace(CONTROL_CHARACTERS, "");
  if (username === "" && candidate.noUserWarning !== null) result.warnings.push(printable(candidate.noUserWarning));
  result.servers.push(
    normaliseImportedServer({
      name: candidate.name,
      host: candidate.host,
      port,
      username,
      authMethod: candidate.authMethod,
      ...(candidate.group !== undefined ? { group: candidate.group } : {}),
      tags: candidate.tags,
      orderIndex: result.servers.length,
      ...(candidate.notes !== undefined ? { notes: candidate.notes } : {}),
      ...candidate.extra,
    }),
  );
}

/** Warning texts show names without control characters. */
function printable(text: string): string {
  return text.replace(CONTROL_CHARACTERS, "");
}
