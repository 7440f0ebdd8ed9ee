// An ssh command line reduced to where it connects: host, port and user name.

/** Options whose next word is their value. */
const OPTIONS_WITH_VALUE = new Set(["-i", "-o", "-F", "-J", "-L", "-R", "-D", "-W", "-b", "-c", "-e", "-m", "-S"]);

export interface SshTarget {
  host?: string;
  port: number;
  username?: string;
}

/** Whether the command's first word is an ssh client. */
export function isSshCommand(command: string): boolean {
  const first = command.trim().split(/\s+/)[0] ?? "";
  return first.toLowerCase().endsWith("ssh");
}

export function parseSshCommand(command: string): SshTarget {
  const words = command.split(/\s+/).filter((word) => word !== "");
  const target: SshTarget = { port: 22 };
  for (let i = 0; i < words.length; i++) {
    const word = words[i]!;
    if (i === 0 && word.toLowerCase().endsWith("ssh")) continue;
    const next = words[i + 1];
    if (word === "-p" && next !== undefined) {
      target.port = Number.parseInt(next, 10);
      i++;
    } else if (word === "-l" && next !== undefined) {
      target.username = next;
      i++;
    } else if (word.startsWith("-")) {
      if (OPTIONS_WITH_VALUE.has(word) && next !== undefined) i++;
    } else if (word.includes("@")) {
      const parts = word.split("@");
      target.username = parts[0]!;
      target.host = parts[1]!;
    } else if (target.host === undefined) {
      target.host = word;
    }
  }
  return target;
}
