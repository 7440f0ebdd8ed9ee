// OpenSSH client configuration: each Host block with a concrete target becomes a server.
import { acceptServer, newCollector, wholeNumber, type ImportResult } from "./importResult";
import { trimmedLines } from "./lines";

interface Block {
  name: string;
  hostName: string;
  port: number;
  user: string;
  identityFile: string;
}

/**
 * The keyword and its value, as OpenSSH reads a line: the keyword ends at the first blank or "=",
 * and one "=" with blanks around it may separate it from the value.
 */
export function splitConfigLine(line: string): { keyword: string; value: string } | null {
  const match = /^([^\s=]+)[ \t]*(?:=[ \t]*)?(.*)$/.exec(line);
  if (!match) return null;
  return { keyword: match[1]!.toLowerCase(), value: match[2]!.trim() };
}

export function parseSshConfig(text: string): ImportResult {
  const collector = newCollector();
  let block: Block | null = null;

  const close = () => {
    if (!block) return;
    const target = block.hostName || block.name;
    const current = block;
    block = null;
    // Patterns are not servers.
    if (target === "" || target.includes("*") || target.includes("?")) return;
    acceptServer(collector, {
      name: current.name,
      host: target,
      port: current.port,
      username: current.user,
      authMethod: current.identityFile !== "" ? "key" : "password",
      tags: ["imported", "ssh-config"],
      noUserWarning: `${current.name}: no User specified`,
      label: current.name,
    });
  };

  for (const line of trimmedLines(text)) {
    if (line === "" || line.startsWith("#")) continue;
    const parsed = splitConfigLine(line);
    if (!parsed) continue;
    const { keyword, value } = parsed;
    if (keyword === "host") {
      close();
      block = { name: value, hostName: "", port: 22, user: "", identityFile: "" };
      continue;
    }
    // A Match block's settings apply under conditions we cannot judge: they belong to no Host.
    if (keyword === "match") {
      close();
      continue;
    }
    if (!block) continue;
    if (keyword === "hostname") block.hostName = value;
    else if (keyword === "port") block.port = wholeNumber(value);
    else if (keyword === "user") block.user = value;
    else if (keyword === "identityfile") block.identityFile = value;
  }
  close();
  return collector.result;
}
