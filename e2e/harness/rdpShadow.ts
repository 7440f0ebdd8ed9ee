// The FreeRDP shadow server fixture (fixtures/rdp-shadow.sh): an Xvfb display shared by an NLA and a
// TLS-only RDP server on loopback, with helpers to look at and listen to that display.
import { execFile, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { repoRoot } from "./paths.js";

const run = promisify(execFile);
const script = resolve(repoRoot, "fixtures/rdp-shadow.sh");

export interface RdpShadow {
  display: string;
  width: number;
  height: number;
  host: string;
  nlaPort: number;
  user: string;
  password: string;
  /** Runs an X client on the server's display and returns its output. */
  x11(command: string, args: string[]): Promise<string>;
  /** A PNG of the server's whole screen, 8-bit RGB. */
  screenshot(): Promise<Buffer>;
  /** The server's whole screen as raw 8-bit RGB, row by row. */
  screenRgb(): Promise<Buffer>;
  /** Starts an X client on the server's display in its own process group; stop() ends the group. */
  spawnX11(command: string, args: string[]): { stop(): Promise<void> };
  /** Starts recording the display's key and button events; returns what was seen so far on each call. */
  recordInput(): Promise<{ seen(): string; stop(): void }>;
  stop(): Promise<void>;
}

export async function startRdpShadow(options: { size?: string } = {}): Promise<RdpShadow> {
  const dir = mkdtempSync(join(tmpdir(), "vintral-rdp-shadow-"));
  const state = join(dir, "state");
  await run(script, ["start", state], { env: { ...process.env, ...(options.size ? { RDP_SHADOW_SIZE: options.size } : {}) } });
  const values = Object.fromEntries(
    readFileSync(state, "utf8")
      .split("\n")
      .filter((line) => line.includes("="))
      .map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]),
  );
  const [width, height] = values.SIZE!.split("x").map(Number) as [number, number];
  const env = { ...process.env, DISPLAY: values.DISPLAY! };
  const x11 = async (command: string, args: string[]) => (await run(command, args, { env, maxBuffer: 64 << 20 })).stdout;
  return {
    display: values.DISPLAY!,
    width,
    height,
    host: values.HOST!,
    nlaPort: Number(values.NLA_PORT),
    user: values.USER!,
    password: values.PASSWORD!,
    x11,
    async screenshot() {
      const { stdout } = await run("import", ["-window", "root", "PNG24:-"], { env, encoding: "buffer", maxBuffer: 64 << 20 });
      return stdout as unknown as Buffer;
    },
    async screenRgb() {
      const { stdout } = await run("import", ["-window", "root", "-depth", "8", "rgb:-"], {
        env,
        encoding: "buffer",
        maxBuffer: 64 << 20,
      });
      return stdout as unknown as Buffer;
    },
    spawnX11(command: string, args: string[]) {
      const child = spawn(command, args, { env, stdio: "ignore", detached: true });
      const ended = new Promise<void>((r) => child.once("exit", () => r()));
      return {
        async stop() {
          if (child.exitCode === null && child.signalCode === null) process.kill(-child.pid!, "SIGTERM");
          await ended;
        },
      };
    },
    async recordInput() {
      let text = "";
      const xev = spawn("xev", ["-root", "-event", "keyboard", "-event", "button"], { env, stdio: ["ignore", "pipe", "ignore"] });
      xev.stdout.on("data", (chunk: Buffer) => (text += chunk.toString()));
      await new Promise((r) => setTimeout(r, 500));
      return {
        seen: () => text,
        stop: () => {
          if (xev.exitCode === null) xev.kill();
        },
      };
    },
    async stop() {
      await run(script, ["stop", state]).catch(() => {});
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
