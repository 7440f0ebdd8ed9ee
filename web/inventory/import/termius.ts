// Termius's CSV export: a header row naming the columns, then one host per row.
import { readCsvRows } from "./csv";
import { acceptServer, newCollector, skipEntry, wholeNumber, type ImportResult } from "./importResult";

/** For each role, the header names that may hold it, most preferred first. */
const COLUMNS = {
  group: ["groups", "group"],
  label: ["label", "name"],
  tags: ["tags"],
  host: ["hostname/ip", "hostname", "host", "ip"],
  protocol: ["protocol"],
  port: ["port"],
  username: ["username", "user"],
  key: ["ssh_key", "sshkey", "key"],
} as const;

type Role = keyof typeof COLUMNS;

export function parseTermiusCsv(text: string): ImportResult {
  const collector = newCollector();
  const rows = readCsvRows(text);
  if (rows.length < 2) return collector.result;
  const header = rows[0]!.map((cell) => cell.trim().toLowerCase());
  const column = (role: Role): number | undefined => {
    for (const name of COLUMNS[role]) {
      const index = header.indexOf(name);
      if (index >= 0) return index;
    }
    return undefined;
  };
  const columns = Object.fromEntries((Object.keys(COLUMNS) as Role[]).map((role) => [role, column(role)])) as Record<Role, number | undefined>;
  const hostColumn = columns.host;
  if (hostColumn === undefined) return collector.result;

  for (const row of rows.slice(1)) {
    const cell = (role: Role): string => {
      const index = columns[role];
      return index === undefined ? "" : (row[index] ?? "").trim();
    };
    if (row.length <= hostColumn) {
      skipEntry(collector);
      continue;
    }
    const host = cell("host");
    if (host === "") {
      skipEntry(collector);
      continue;
    }
    const protocol = cell("protocol").toLowerCase();
    if (columns.protocol !== undefined && protocol !== "" && protocol !== "ssh" && protocol !== "sftp") {
      skipEntry(collector);
      continue;
    }
    const name = cell("label") || host;
    const group = cell("group");
    const tags = cell("tags")
      .split(",")
      .map((tag) => tag.trim())
      .filter((tag) => tag !== "");
    acceptServer(collector, {
      name,
      host,
      port: wholeNumber(cell("port")),
      username: cell("username"),
      authMethod: cell("key") !== "" ? "key" : "password",
      ...(group !== "" ? { group } : {}),
      tags: ["imported", "termius", ...tags],
      noUserWarning: `${name}: no username specified`,
      label: name,
    });
  }
  return collector.result;
}
