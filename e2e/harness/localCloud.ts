import { execFile } from "node:child_process";
import { resolve } from "node:path";
import { promisify } from "node:util";
import { repoRoot } from "./paths.js";

const run = promisify(execFile);
const script = resolve(repoRoot, "scripts/local-cloud");

/** The local cloud of scripts/run, with its data in `dir`, serving this test process. */
export interface LocalCloud {
  dir: string;
  /** Stops it by process id; its data stays in `dir`. */
  stop(): Promise<void>;
}

export async function startLocalCloud(dir: string): Promise<LocalCloud> {
  const env = { ...process.env, VINTRAL_LOCAL_CLOUD_DIR: dir };
  await run(script, ["start", String(process.pid)], { env });
  return {
    dir,
    async stop() {
      await run(script, ["stop"], { env }).catch(() => {});
    },
  };
}
