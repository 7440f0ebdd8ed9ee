import { existsSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

/** The built application; VINTRAL_APP overrides. */
export function appBinary(): string {
  return locate(process.env.VINTRAL_APP, "vintral");
}

/** The application's shell with the "probe" plug-in (events from a worker thread, timings). */
export function probeBinary(): string {
  return locate(process.env.VINTRAL_PROBE, "vintral-probe");
}

function locate(override: string | undefined, name: string): string {
  const candidates = override ? [override] : [resolve(repoRoot, "build/host-release", name)];
  const found = candidates.find((path) => existsSync(path));
  if (!found) throw new Error(`${name} is not built: run ./scripts/test (or build host/ into build/host-release)`);
  return found;
}
