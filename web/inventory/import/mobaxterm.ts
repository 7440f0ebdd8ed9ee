// MobaXterm's sessions file: INI-like sections, "SubRep=" naming the folder of the sessions after
// it, and one "name=value" line per session whose value holds "%"-separated fields.
import { acceptServer, newCollector, skipEntry, wholeNumber, type ImportResult } from "./importResult";
import { trimmedLines } from "./lines";

const ESCAPES: [string, string][] = [
  ["__PTVIRG__", ";"],
  ["__DBLQUO__", '"'],
  ["__PIPE__", "|"],
  ["__DIEZE__", "#"],
  ["__PERCENT__", "%"],
];

export function unescapeMobaXterm(text: string): string {
  return ESCAPES.reduce((current, [escaped, plain]) => current.split(escaped).join(plain), text);
}

/** Session types read as SSH. */
const SSH_TYPES = new Set(["0", "7"]);

export function parseMobaXterm(text: string): ImportResult {
  const collector = newCollector();
  let folder: string | undefined;
  for (const line of trimmedLines(text)) {
    if (line.startsWith("[") && line.endsWith("]")) {
      folder = undefined;
      continue;
    }
    if (line.startsWith("SubRep=")) {
      folder = line.slice("SubRep=".length).trim() || undefined;
      continue;
    }
    if (line.startsWith("ImgNum=")) continue;
    const equals = line.indexOf("=");
    if (equals < 0) continue;
    const name = line.slice(0, equals).trim();
    const value = line.slice(equals + 1).trim();
    if (name === "" || value === "") continue;

    const parts = value.split("#");
    if (parts.length < 3) {
      skipEntry(collector);
      continue;
    }
    const fields = parts[2]!.split("%");
    if (!SSH_TYPES.has(fields[0]!)) {
      skipEntry(collector);
      continue;
    }
    const host = unescapeMobaXterm(fields[1] ?? "");
    if (host === "") {
      skipEntry(collector);
      continue;
    }
    acceptServer(collector, {
      name,
      host,
      port: wholeNumber(fields[2]),
      username: unescapeMobaXterm(fields[3] ?? ""),
      authMethod: (fields[14] ?? "") !== "" ? "key" : "password",
      ...(folder !== undefined ? { group: folder } : {}),
      tags: ["imported", "mobaxterm"],
      noUserWarning: `${name}: no username specified`,
      label: name,
    });
  }
  return collector.result;
}
