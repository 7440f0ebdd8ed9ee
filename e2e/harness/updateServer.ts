import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { repoRoot } from "./paths.js";

const run = promisify(execFile);
const script = resolve(repoRoot, "fixtures/update-server.sh");

export interface UpdateServer {
  /** "https://127.0.0.1:<port>" */
  origin: string;
  /** The CA certificate made for this run; the only one the server's certificate chains to. */
  caFile: string;
  /** The folder the server serves (see fixtures/update-server.py for its misbehaving routes). */
  root: string;
  stop(): Promise<void>;
}

/** Starts a loopback HTTPS server with a throwaway CA (fixtures/update-server.sh). */
export async function startUpdateServer(): Promise<UpdateServer> {
  const dir = mkdtempSync(join(tmpdir(), "vintral-update-server-"));
  await run(script, ["start", dir]);
  const env = Object.fromEntries(
    readFileSync(join(dir, "server.env"), "utf8")
      .trim()
      .split("\n")
      .map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]),
  );
  return {
    origin: `https://127.0.0.1:${env.UPDATE_SERVER_PORT}`,
    caFile: env.UPDATE_SERVER_CA,
    root: env.UPDATE_SERVER_ROOT,
    async stop() {
      await run(script, ["stop", dir]);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
