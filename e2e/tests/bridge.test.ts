import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { probeBinary, startApp, startDisplay, type Answer, type App, type Display } from "../harness/index.js";
import { startSshd, type Sshd } from "../harness/sshd.js";

const EVENT_NAME_RULE = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// The page's invoke and listen against the real host. The probe build of the shell adds one
// plug-in that emits events from a worker of the async runtime.
describe("the bridge between page and host", () => {
  let display: Display;
  let app: App;

  beforeAll(async () => {
    display = await startDisplay();
    app = await startApp({ display, binary: probeBinary() });
  });
  afterAll(async () => {
    await app?.close();
    await display?.stop();
  });

  it("answers shell commands and rejects unknown, refused and unoffered ones with their texts", async () => {
    const cases: Array<[string, unknown, Answer]> = [
      ["plugin:app|version", {}, { ok: true, value: "1.0.36" }],
      ["plugin:app|name", undefined, { ok: true, value: "Vintral" }],
      ["plugin:app|identifier", {}, { ok: true, value: "com.dunmarrow.vintral" }],
      ["plugin:window|is_maximized", { label: "main" }, { ok: true, value: false }],
      ["get_local_stats", {}, { ok: true, value: expect.any(Object) }],
      [
        "keychain_load",
        { key: "k" },
        { ok: false, error: "invalid args `service` for command `keychain_load`: command keychain_load missing required key service" },
      ],
      ["no_such_command", {}, { ok: false, error: "Command no_such_command not found" }],
      ["SSH_connect", { id: "x" }, { ok: false, error: "Command SSH_connect not found" }],
      ["plugin:window|set_title", { label: "main" }, { ok: false, error: "Command plugin:window|set_title not allowed by ACL" }],
      ["plugin:fs|read_file", {}, { ok: false, error: "Command plugin:fs|read_file not allowed by ACL" }],
      ["plugin:menu|new", {}, { ok: false, error: "Command plugin:menu|new is not offered by this shell" }],
      // A build without an update address (the default) offers no updates.
      ["plugin:updater|check", {}, { ok: false, error: "Updater does not have any endpoints set." }],
      ["plugin:opener|open_url", { url: "file:///etc/passwd" }, { ok: false, error: expect.stringMatching(/^Not allowed to open/) }],
      ["plugin:window|minimize", { label: "other" }, { ok: false, error: "window not found: other" }],
    ];
    for (const [cmd, args, expected] of cases) expect(await app.invoke(cmd, args), cmd).toEqual(expected);
  });

  it("rejects malformed requests and huge arguments, and keeps serving", async () => {
    const raw = await app.inPage<unknown[]>(`
      const send = (text) => new Promise((resolve) => window.__VINTRAL_SEND__(text, resolve));
      const replies = [];
      for (const message of ["not json", 42, JSON.stringify({ args: {} }), JSON.stringify({ cmd: 7 })])
        replies.push(JSON.parse(await send(message)));
      done(replies);`);
    for (const reply of raw) expect(reply).toEqual({ ok: false, error: expect.stringMatching(/^Malformed request: /) });

    const cyclic = await app.inPage<Answer>(`
      const args = {}; args.self = args;
      window.__VINTRAL_IPC__.invoke("plugin:app|version", args).then(
        (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`);
    expect(cyclic).toEqual({ ok: false, error: expect.stringMatching(/^Malformed request: /) });

    const huge = await app.inPage<Answer>(`
      window.__VINTRAL_IPC__.invoke("ssh_connect", { id: "x".repeat(8 * 1024 * 1024), port: 1e400 }).then(
        (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`);
    expect(huge.ok).toBe(false);
    expect(await app.invoke("plugin:app|version")).toEqual({ ok: true, value: "1.0.36" });
  });

  it("answers synchronous requests in the order they were sent", async () => {
    const order = await app.inPage<number[]>(`
      const order = [];
      await Promise.all(Array.from({ length: 200 }, (_, i) =>
        window.__VINTRAL_IPC__.invoke(i % 2 ? "plugin:app|version" : "no_such_command").catch(() => {}).then(() => order.push(i))));
      done(order);`);
    expect(order).toEqual(Array.from({ length: 200 }, (_, i) => i));
  });

  it("delivers events from a worker thread to listeners in emission order", async () => {
    expect(await app.record("worker-tick")).toEqual({ ok: true, value: null });
    expect(await app.invoke("plugin:probe|emit_from_worker", { event: "worker-tick", count: 2000, payloadBytes: 8 })).toEqual({
      ok: true,
      value: null,
    });
    const payloads = await app.waitForEvents<{ n: number }>("worker-tick", 2000);
    expect(payloads.map((p) => p.n)).toEqual(Array.from({ length: 2000 }, (_, i) => i));
  });

  it("delivers a flood larger than one delivery turn whole and in order", async () => {
    const outcome = await app.inPage<{ small: number[]; big: number[] }>(`
      const ipc = window.__VINTRAL_IPC__;
      const small = [];
      const big = [];
      await ipc.listen("flood-small", (e) => small.push(e.payload.n));
      await ipc.listen("flood-big", (e) => big.push(e.payload.data.length === 1536 * 1024 ? e.payload.n : -1));
      await ipc.invoke("plugin:probe|emit_from_worker", { event: "flood-small", count: 20000, payloadBytes: 8 });
      await ipc.invoke("plugin:probe|emit_from_worker", { event: "flood-big", count: 5, payloadBytes: 1536 * 1024 });
      const until = Date.now() + 60000;
      while ((small.length < 20000 || big.length < 5) && Date.now() < until) await new Promise((r) => setTimeout(r, 50));
      done({ small, big });`);
    expect(outcome.small).toEqual(Array.from({ length: 20000 }, (_, i) => i));
    expect(outcome.big).toEqual([0, 1, 2, 3, 4]);
  });

  it("hands a payload with a __proto__ key to the listener as plain data", async () => {
    const payload = await app.inPage<unknown>(`
      const ipc = window.__VINTRAL_IPC__;
      let got;
      await ipc.listen("proto-key", (e) => (got = e.payload));
      await ipc.invoke("plugin:event|emit", { event: "proto-key", payload: JSON.parse('{"__proto__": {"polluted": true}, "n": 1}') });
      const until = Date.now() + 10000;
      while (got === undefined && Date.now() < until) await new Promise((r) => setTimeout(r, 20));
      done({ own: Object.keys(got), polluted: got.polluted === true, plain: Object.getPrototypeOf(got) === Object.prototype });`);
    expect(payload).toEqual({ own: ["__proto__", "n"], polluted: false, plain: true });
  });

  it("stops delivering after unlisten and across a page's own emit", async () => {
    const outcome = await app.inPage<{ before: number; after: number; rejected: unknown }>(`
      const ipc = window.__VINTRAL_IPC__;
      let count = 0;
      const unlisten = await ipc.listen("page-ping", () => count++);
      await ipc.invoke("plugin:event|emit", { event: "page-ping", payload: 1 });
      await new Promise((r) => setTimeout(r, 200));
      const before = count;
      unlisten();
      await ipc.invoke("plugin:event|emit", { event: "page-ping", payload: 2 });
      await new Promise((r) => setTimeout(r, 200));
      const rejected = await ipc.listen("has blank", () => {}).then(() => null, (e) => e);
      done({ before, after: count, rejected });`);
    expect(outcome).toEqual({ before: 1, after: 1, rejected: EVENT_NAME_RULE });
  });

  it("drops events whose name breaks the rule without disturbing the others", async () => {
    expect(await app.invoke("plugin:event|emit", { event: "rdp-frame-bad id", payload: 1 })).toEqual({
      ok: false,
      error: EVENT_NAME_RULE,
    });
    await app.record("after-bad");
    await app.invoke("plugin:probe|emit_from_worker", { event: "after-bad", count: 3 });
    expect(await app.waitForEvents("after-bad", 3)).toHaveLength(3);
  });

  it("carries 8 MB event payloads intact", async () => {
    await app.record("big");
    await app.invoke("plugin:probe|emit_timed", { event: "big", payloadBytes: 8 * 1024 * 1024 });
    const length = await app.driver.wait(
      async () =>
        (await app.driver.executeScript(
          `const e = (window.__e2eEvents.big ?? [])[0]; return e ? e.data.length : 0;`,
        )) as number,
      60_000,
    );
    expect(length).toBe(8 * 1024 * 1024);
  });

  it("keeps one thread's order across small and large events, their text intact", async () => {
    const sizes = [8, 9 << 20, 8, 8, 3 << 20, 8, 600 << 10, 100, 1536 << 10, 8];
    const mark = 'é€😀 "quoted" \\ \u0000 line\nend';
    const seen = await app.inPage<Array<[number, number, boolean, boolean]>>(
      `
      const [sizes, mark] = args;
      const ipc = window.__VINTRAL_IPC__;
      const seen = [];
      await ipc.listen("mixed", (e) =>
        seen.push([e.payload.n, e.payload.data.length, /^x*$/.test(e.payload.data), e.payload.mark === mark]));
      await ipc.invoke("plugin:probe|emit_sequence", { event: "mixed", sizes, mark });
      const until = Date.now() + 60000;
      while (seen.length < sizes.length && Date.now() < until) await new Promise((r) => setTimeout(r, 20));
      done(seen);`,
      sizes,
      mark,
    );
    expect(seen).toEqual(sizes.map((size, n) => [n, size, true, true]));
  });

  // Last: it reloads the page.
  it("keeps delivering after the page reloads while large events are on their way", async () => {
    await app.inPage(`
      const ipc = window.__VINTRAL_IPC__;
      await ipc.listen("in-flight", () => {});
      await ipc.invoke("plugin:probe|emit_sequence", { event: "in-flight", sizes: Array(6).fill(8 << 20) });
      done(null);`);
    await app.driver.navigate().refresh();
    await app.driver.wait(
      () => app.driver.executeScript("return document.readyState === 'complete' && !!window.__VINTRAL_IPC__"),
      60_000,
    );
    expect(await app.invoke("plugin:app|version")).toEqual({ ok: true, value: "1.0.36" });
    await app.record("after-reload");
    await app.invoke("plugin:probe|emit_sequence", { event: "after-reload", sizes: [8, 1 << 20, 8] });
    const payloads = await app.waitForEvents<{ n: number; data: string }>("after-reload", 3);
    expect(payloads.map((p) => [p.n, p.data.length])).toEqual([
      [0, 8],
      [1, 1 << 20],
      [2, 8],
    ]);
  });
});

// Requests a page can send that once brought the host down, or reached it from where they should not.
describe("the bridge under hostile requests", () => {
  let display: Display;
  let sshd: Sshd;
  let app: App;
  let knownHostsDir: string;
  const session = "session-e2e-bridge-1";

  beforeAll(async () => {
    display = await startDisplay();
    sshd = await startSshd();
    knownHostsDir = mkdtempSync(join(tmpdir(), "vintral-known-hosts-"));
    process.env.VINTRAL_KNOWN_HOSTS = join(knownHostsDir, "known_hosts");
    app = await startApp({ display });
    const connected = await app.invoke("ssh_connect", {
      id: session,
      host: sshd.host,
      port: sshd.port,
      username: sshd.user,
      authMethod: "password",
      password: sshd.password,
    });
    expect(connected).toEqual({ ok: true, value: null });
  });
  afterAll(async () => {
    await app?.invoke("ssh_disconnect", { id: session }).catch(() => {});
    await app?.close();
    await sshd?.dispose();
    await display?.stop();
    if (knownHostsDir) rmSync(knownHostsDir, { recursive: true, force: true });
  });

  async function stillServing(): Promise<void> {
    expect(await app.invoke("plugin:app|version")).toEqual({ ok: true, value: "1.0.36" });
    expect(await app.invoke("ssh_execute", { id: session, command: "echo alive" })).toEqual({ ok: true, value: "alive\n" });
  }

  it("answers nested arguments and payloads of any depth and a mistyped field, and keeps every session", async () => {
    const tooDeep: Answer = { ok: false, error: "Malformed request: nested deeper than 128 levels" };
    // The request texts are written out in the page: its JSON.stringify gives up long before 10^5 levels,
    // while a page can still send such text.
    // [what, request text built in the page, expected answer]
    const cases: Array<[string, string, Answer]> = [
      ["arguments 10 deep", `request("ssh_is_connected", { id }, nest(10))`, { ok: true, value: true }],
      ["arguments 10^4 deep", `request("ssh_is_connected", { id }, nest(1e4))`, tooDeep],
      ["arguments 10^5 deep", `request("ssh_is_connected", { id }, nest(1e5))`, tooDeep],
      ["arguments 10^6 deep", `request("ssh_is_connected", { id }, nest(1e6))`, tooDeep],
      ["objects 10^6 deep", `request("ssh_is_connected", { id }, nestObjects(1e6))`, tooDeep],
      ["event payload 10^6 deep", `request("plugin:event|emit", { event: "deep" }, nest(1e6), "payload")`, tooDeep],
      [
        "rawBytes that is no boolean",
        `JSON.stringify({ cmd: "ssh_is_connected", rawBytes: "yes", args: { id } })`,
        { ok: false, error: 'Malformed request: "rawBytes" must be true or false' },
      ],
      [
        "rawBytes of a plug-in command that is no boolean",
        `JSON.stringify({ cmd: "plugin:app|version", rawBytes: 1 })`,
        { ok: false, error: 'Malformed request: "rawBytes" must be true or false' },
      ],
    ];
    for (const [what, build, expected] of cases) {
      const answer = await app.inPage<Answer>(
        `
        const [id] = args;
        const nest = (depth) => "[".repeat(depth) + "1" + "]".repeat(depth);
        const nestObjects = (depth) => '{"a":'.repeat(depth) + "1" + "}".repeat(depth);
        // The arguments' JSON with one more key whose value is the nested text.
        const request = (cmd, args, nested, key = "extra") =>
          JSON.stringify({ cmd, args }).slice(0, -2) + "," + JSON.stringify(key) + ":" + nested + "}}";
        const text = ${build};
        window.__VINTRAL_SEND__(text, (reply) => done(JSON.parse(reply)));`,
        session,
      );
      expect(answer, what).toEqual(expected);
      await stillServing();
    }
  });

  it("gives a sandboxed frame of the page no way to the host", async () => {
    await app.inPage(`
      const frame = document.createElement("iframe");
      frame.id = "e2e-sandboxed";
      frame.setAttribute("sandbox", "allow-scripts");
      frame.srcdoc = "<p>inner</p>";
      frame.onload = () => done(null);
      document.body.appendChild(frame);`);
    const frame = await app.driver.findElement({ id: "e2e-sandboxed" });
    await app.driver.switchTo().frame(frame);
    try {
      const seen = (await app.driver.executeScript(`
        const reach = (get) => { try { return typeof get(); } catch (error) { return "refused"; } };
        return {
          origin: window.origin,
          send: reach(() => window.__VINTRAL_SEND__),
          ipc: reach(() => window.__VINTRAL_IPC__),
          handlers: reach(() => window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vintral),
          parentSend: reach(() => window.parent.__VINTRAL_SEND__),
          parentIpc: reach(() => window.parent.__VINTRAL_IPC__),
        };`)) as Record<string, string>;
      expect(seen).toEqual({
        origin: "null",
        send: "undefined",
        ipc: "undefined",
        handlers: "undefined",
        parentSend: "refused",
        parentIpc: "refused",
      });
    } finally {
      await app.driver.switchTo().defaultContent();
    }
    await stillServing();
  });

  it("answers an argument object of 100,000 keys within a second", async () => {
    // Best of three, so a busy machine's pauses count less; reading the keys used to take 13 s.
    const outcome = await app.inPage<{ ms: number[]; answers: Answer[] }>(
      `
      const [id] = args;
      const request = { id };
      for (let i = 0; i < 100000; i++) request["key" + i] = "value" + i;
      const ms = [];
      const answers = [];
      for (let round = 0; round < 3; round++) {
        const started = performance.now();
        answers.push(await window.__VINTRAL_IPC__.invoke("ssh_is_connected", request).then(
          (value) => ({ ok: true, value }), (error) => ({ ok: false, error })));
        ms.push(performance.now() - started);
      }
      done({ ms, answers });`,
      session,
    );
    const load = readFileSync("/proc/loadavg", "utf8").trim();
    console.log(`100,000 keys answered in ${outcome.ms.map((ms) => ms.toFixed(0)).join(", ")} ms (load ${load})`);
    for (const answer of outcome.answers) expect(answer).toEqual({ ok: true, value: true });
    expect(Math.min(...outcome.ms)).toBeLessThan(1000);
  });
});
