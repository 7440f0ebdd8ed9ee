// iTerm2 profiles, as JSON (a list, or an object with "Profiles") or as a property list. A profile
// becomes a server when it runs a custom ssh command.
import { acceptServer, FORMAT_NOT_RECOGNISED, ImportFormatError, newCollector, skipEntry, type ImportResult } from "./importResult";
import { parsePlistProfiles } from "./plist";
import { isSshCommand, parseSshCommand } from "./sshCommand";

function jsonProfiles(text: string): unknown[] | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (Array.isArray(value)) return value;
  if (value !== null && typeof value === "object" && Array.isArray((value as { Profiles?: unknown }).Profiles)) {
    return (value as { Profiles: unknown[] }).Profiles;
  }
  return null;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

export function parseITerm2(fileText: string): ImportResult {
  const profiles = jsonProfiles(fileText) ?? parsePlistProfiles(fileText);
  if (!profiles) throw new ImportFormatError(FORMAT_NOT_RECOGNISED);

  const collector = newCollector();
  for (const entry of profiles) {
    const profile = (entry !== null && typeof entry === "object" ? entry : {}) as Record<string, unknown>;
    const name = text(profile.Name);
    const command = text(profile.Command);
    if (text(profile["Custom Command"]) !== "Yes" || command === "") {
      skipEntry(collector);
      continue;
    }
    // A custom command that is not ssh (a shell, mosh, a script) connects nowhere we can follow.
    if (!isSshCommand(command)) {
      skipEntry(collector);
      continue;
    }
    const target = parseSshCommand(command);
    if (target.host === undefined || target.host === "") {
      skipEntry(collector);
      continue;
    }
    // Tags that are not text are passed over rather than failing the whole file.
    const tagParts = (Array.isArray(profile.Tags) ? profile.Tags : [])
      .filter((tag): tag is string => typeof tag === "string")
      .map((tag) => tag.split("/"));
    const group = tagParts.find((parts) => parts[0] !== "")?.[0];
    const label = name || target.host;
    acceptServer(collector, {
      name: label,
      host: target.host,
      port: target.port,
      username: target.username ?? "",
      authMethod: "password",
      ...(group !== undefined ? { group } : {}),
      tags: ["imported", "iterm2", ...tagParts.flat().filter((part) => part !== "")],
      noUserWarning: `${label}: no username in ssh command`,
      label,
    });
  }
  return collector.result;
}
