// Vitest global setup: starts the loopback cloud stand-in once for the whole run and stops it after.
// Under CI a stand-in that cannot start fails the run; elsewhere the cloud tests skip.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { TestProject } from "vitest/node";

export interface CloudStandin {
  url: string;
  publishableKey: string;
}

declare module "vitest" {
  export interface ProvidedContext {
    cloudStandin: CloudStandin | null;
  }
}

const script = resolve(import.meta.dirname, "../../fixtures/cloud.sh");

export default function setup(project: TestProject): (() => void) | undefined {
  const details = join(tmpdir(), `vintral-web-cloud-${process.pid}.json`);
  try {
    execFileSync(script, ["start", details], { stdio: ["ignore", "inherit", "inherit"] });
  } catch (error) {
    if (process.env.CI === "true") throw error;
    console.warn("cloud stand-in did not start; cloud tests will be skipped:", error);
    project.provide("cloudStandin", null);
    return undefined;
  }
  const { url, publishableKey } = JSON.parse(readFileSync(details, "utf8")) as CloudStandin;
  project.provide("cloudStandin", { url, publishableKey });
  return () => {
    execFileSync(script, ["stop", details], { stdio: ["ignore", "inherit", "inherit"] });
  };
}
