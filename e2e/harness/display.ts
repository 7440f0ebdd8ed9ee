import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { repoRoot } from "./paths.js";

const run = promisify(execFile);
const script = resolve(repoRoot, "fixtures/display.sh");

export interface Display {
  /** The X display name, e.g. ":3". */
  name: string;
  stop(): Promise<void>;
}

/** Starts a private Xvfb display; with `windowManager`, openbox runs on it too (maximise, minimise). */
export async function startDisplay(options: { windowManager?: boolean } = {}): Promise<Display> {
  const dir = mkdtempSync(join(tmpdir(), "vintral-display-"));
  const details = join(dir, "display.env");
  await run(script, ["start", details, ...(options.windowManager ? ["--wm"] : [])]);
  const name = /^DISPLAY=(.*)$/m.exec(readFileSync(details, "utf8"))?.[1];
  if (!name) throw new Error("display.sh wrote no DISPLAY");
  return {
    name,
    async stop() {
      await run(script, ["stop", details]);
      rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    },
  };
}
