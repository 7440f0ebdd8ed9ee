import { execFile, execFileSync } from "node:child_process";
import { randomBytes, randomUUID } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { loadEnv } from "vite";
import WebSocket from "ws";
import { repoRoot } from "./paths.js";

const run = promisify(execFile);
const script = resolve(repoRoot, "fixtures/cloud.sh");

/** The cloud address and publishable key the front end is built with. */
export interface CloudSettings {
  url: string;
  publishableKey: string;
}

/** The front end's cloud settings as its production build resolves them (environment, then web/.env files). */
export function frontEndCloudSettings(): CloudSettings {
  const env = loadEnv("production", resolve(repoRoot, "web"), "VITE_");
  return { url: (env.VITE_CLOUD_URL ?? "").trim(), publishableKey: (env.VITE_CLOUD_PUBLISHABLE_KEY ?? "").trim() };
}

/** One account of the stand-in, signed in through the client library. */
export interface CloudAccount {
  email: string;
  userId: string;
  /** The client library, signed in as this account (table writes as the page would make them). */
  client: SupabaseClient;
  /** The session exactly as the library keeps it in the page's local storage: key and value. */
  storedSession: { key: string; value: string };
}

export interface Cloud extends CloudSettings {
  /** Creates an account with a random password, known only to this process, and signs it in. */
  createAccount(): Promise<CloudAccount>;
  /** Runs one SQL query as the database owner and gives the rows as column-keyed records. */
  rows(sql: string): Promise<Record<string, string | null>[]>;
  /** Stops the stand-in and its database. */
  stop(): Promise<void>;
}

interface Details {
  url: string;
  publishableKey: string;
  dir: string;
  postgresPort: number;
}

// A stand-in still running when the test process ends (a test that timed out) is stopped with it,
// so it never keeps the build's fixed port from the next run.
const running = new Set<string>();
process.on("exit", () => {
  for (const details of running) {
    try {
      execFileSync(script, ["stop", details], { stdio: "ignore" });
    } catch {
      // already gone
    }
  }
});

/** Creates an account with a random password at the cloud `settings` name, and signs it in. */
export async function createAccountAt(settings: CloudSettings): Promise<CloudAccount> {
  const storage = new Map<string, string>();
  const client = createClient(settings.url, settings.publishableKey, {
    auth: {
      storage: {
        getItem: (key) => storage.get(key) ?? null,
        setItem: (key, value) => void storage.set(key, value),
        removeItem: (key) => void storage.delete(key),
      },
      autoRefreshToken: false,
    },
    // Node 20 has no WebSocket of its own; the client library wants one even when no channel opens.
    realtime: { transport: WebSocket as never },
  });
  const email = `sidebar-${randomUUID()}@example.com`;
  // Lower-case letters and digits only; the password never leaves this process except to the stand-in.
  const password = randomBytes(24).toString("hex");
  const { data, error } = await client.auth.signUp({ email, password });
  if (error) throw new Error(`sign-up failed: ${error.message}`);
  if (!data.user || !data.session) throw new Error("sign-up gave no session");
  const entries = [...storage.entries()];
  if (entries.length !== 1) throw new Error(`the client library kept ${entries.length} entries, not one session`);
  const [entry] = entries as [[string, string]];
  return { email, userId: data.user.id, client, storedSession: { key: entry[0], value: entry[1] } };
}

/**
 * Starts the loopback cloud stand-in (fixtures/cloud.sh) where the built front end looks for it: on
 * the port of its cloud address and with its publishable key. Another run holding that port is
 * waited for.
 */
export async function startCloudAt(settings: CloudSettings): Promise<Cloud> {
  const address = new URL(settings.url);
  if (address.protocol !== "http:" || address.hostname !== "127.0.0.1" || address.port === "") {
    throw new Error(`the front end is built for ${settings.url}, not for a stand-in on 127.0.0.1 with a port`);
  }
  const folder = mkdtempSync(join(tmpdir(), "vintral-e2e-cloud-"));
  const detailsFile = join(folder, "cloud.json");
  try {
    await run(script, ["start", detailsFile], {
      env: { ...process.env, CLOUD_PORT: address.port, CLOUD_PUBLISHABLE_KEY: settings.publishableKey },
    });
  } catch (error) {
    rmSync(folder, { recursive: true, force: true });
    throw error;
  }
  running.add(detailsFile);
  const details = JSON.parse(readFileSync(detailsFile, "utf8")) as Details;
  const database = {
    ...process.env,
    PGHOST: "127.0.0.1",
    PGPORT: String(details.postgresPort),
    PGUSER: "postgres",
    PGDATABASE: "postgres",
    PGPASSFILE: join(details.dir, "pgpass"),
  };

  return {
    url: settings.url,
    publishableKey: settings.publishableKey,

    createAccount: () => createAccountAt(settings),

    async rows(sql) {
      const { stdout } = await run("psql", ["-X", "-q", "-v", "ON_ERROR_STOP=1", "-At", "-c", `select json_agg(t) from (${sql}) t`], {
        env: database,
      });
      const text = stdout.trim();
      return text === "" ? [] : ((JSON.parse(text) as Record<string, string | null>[] | null) ?? []);
    },

    async stop() {
      running.delete(detailsFile);
      await run(script, ["stop", detailsFile]).catch(() => {});
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
