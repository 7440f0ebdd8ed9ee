// mRemoteNG's connections file: nested Node elements, containers as folders, SSH connections
// as servers. Stored passwords are never read.
import { acceptServer, FORMAT_NOT_RECOGNISED, ImportFormatError, newCollector, skipEntry, wholeNumber, type ImportResult } from "./importResult";
import { parseXml } from "./xml";

const SSH_PROTOCOLS = new Set(["SSH2", "SSH1"]);

export function parseMremoteng(text: string): ImportResult {
  const document = parseXml(text);
  if (!document) throw new ImportFormatError(FORMAT_NOT_RECOGNISED);
  const collector = newCollector();

  const walk = (element: Element, folders: string[]) => {
    for (const node of Array.from(element.children)) {
      if (node.tagName !== "Node") continue;
      const type = node.getAttribute("Type");
      if (type === "Container") {
        walk(node, [...folders, node.getAttribute("Name") ?? ""]);
        continue;
      }
      if (type !== "Connection") continue;
      const host = node.getAttribute("Hostname") ?? "";
      if (!SSH_PROTOCOLS.has(node.getAttribute("Protocol") ?? "") || host === "") {
        skipEntry(collector);
        continue;
      }
      const group = folders[folders.length - 1];
      const notes = node.getAttribute("Descr") ?? "";
      const label = node.getAttribute("Name") || host;
      acceptServer(collector, {
        name: label,
        host,
        port: wholeNumber(node.getAttribute("Port")),
        username: node.getAttribute("Username") ?? "",
        authMethod: "password",
        ...(group ? { group } : {}),
        tags: ["imported", "mremoteng"],
        ...(notes !== "" ? { notes } : {}),
        noUserWarning: `${label}: no username specified`,
        label,
      });
    }
  };
  walk(document.documentElement, []);

  if (collector.result.servers.length === 0 && collector.result.skippedCount === 0) throw new ImportFormatError(FORMAT_NOT_RECOGNISED);
  return collector.result;
}
