import { execFile, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { repoRoot } from "./paths.js";

const run = promisify(execFile);
const script = resolve(repoRoot, "fixtures/sshd.sh");

export interface Sshd {
  host: string;
  port: number;
  user: string;
  password: string;
  workDir: string;
  /** Stops the server; connects are refused until `restart`. */
  stop(): Promise<void>;
  /** Starts it again on the same port with the same host keys. */
  restart(): Promise<void>;
  /** Stops it for good and removes its folder. */
  dispose(): Promise<void>;
  /** Sends `signal` to the server and every process it started (its connections): SIGSTOP
   *  freezes them as a hung server, SIGCONT lets them go on. */
  signalAll(signal: NodeJS.Signals): void;
}

/** The process and all its descendants, by the parent ids in /proc. */
function processTree(root: number): number[] {
  const parents = new Map<number, number[]>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      parents.set(parent, [...(parents.get(parent) ?? []), Number(entry)]);
    } catch {
      // the process ended meanwhile
    }
  }
  const found = [root];
  for (let i = 0; i < found.length; i++) found.push(...(parents.get(found[i]!) ?? []));
  return found;
}

async function waitForPort(port: number): Promise<void> {
  const { createConnection } = await import("node:net");
  const deadline = Date.now() + 10_000;
  while (Date.now() < deadline) {
    const open = await new Promise<boolean>((done) => {
      const socket = createConnection({ host: "127.0.0.1", port }, () => {
        socket.destroy();
        done(true);
      });
      socket.on("error", () => done(false));
    });
    if (open) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`sshd did not listen on port ${port}`);
}

/** The OpenSSH server fixture on a free loopback port (fixtures/sshd.sh). */
export async function startSshd(): Promise<Sshd> {
  const dir = mkdtempSync(join(tmpdir(), "vintral-sshd-"));
  try {
    await run(script, ["start", dir]);
  } catch (error) {
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }
  const env = Object.fromEntries(
    readFileSync(join(dir, "sshd.env"), "utf8")
      .split("\n")
      .filter((line) => line.includes("="))
      .map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]),
  );
  const port = Number(env.SSH_PORT);
  return {
    host: env.SSH_HOST!,
    port,
    user: env.SSH_USER!,
    password: env.SSH_PASSWORD!,
    workDir: env.SSH_WORKDIR!,
    stop: async () => {
      await run(script, ["stop", dir]);
    },
    restart: async () => {
      const child = spawn("/usr/sbin/sshd", ["-D", "-e", "-f", join(dir, "sshd_config")], {
        stdio: "ignore",
        detached: true,
      });
      child.unref();
      // The fixture's stop finds the process by this file.
      writeFileSync(join(dir, "sshd.pid"), `${child.pid}\n`);
      await waitForPort(port);
    },
    signalAll: (signal) => {
      const pid = Number(readFileSync(join(dir, "sshd.pid"), "utf8").trim());
      for (const each of processTree(pid)) {
        try {
          process.kill(each, signal);
        } catch {
          // already gone
        }
      }
    },
    dispose: async () => {
      await run(script, ["stop", dir]).catch(() => {});
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
