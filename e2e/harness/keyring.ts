import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { repoRoot } from "./paths.js";

const run = promisify(execFile);
const script = resolve(repoRoot, "fixtures/keyring.sh");

export interface Keyring {
  /** The private session bus; give it to the application as DBUS_SESSION_BUS_ADDRESS. */
  busAddress: string;
  stop(): Promise<void>;
}

/** A private Secret Service (fixtures/keyring.sh) for the credential commands. */
export async function startKeyring(): Promise<Keyring> {
  const state = mkdtempSync(join(tmpdir(), "vintral-keyring-state-"));
  await run(script, ["start", state]);
  const busAddress = readFileSync(join(state, "bus-address"), "utf8").trim();
  return {
    busAddress,
    async stop() {
      await run(script, ["stop", state]).catch(() => {});
      rmSync(state, { recursive: true, force: true });
    },
  };
}
