import { afterEach, describe, expect, it, vi } from "vitest";
import { fakeHost } from "../test/fakeHost";
import { makeServer, makeSession } from "../test/records";
import { resetAppStore } from "../test/store";
import { useAppStore } from "../shell/store";
import type { Server } from "../inventory/records";
import { closeSession, openSession, type SessionCredentials } from "./sshSessions";
import { subscribeToPrompts } from "./authPromptInbox";

/** Lets every pending host answer and its follow-up run. */
async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}

function sessions() {
  return useAppStore.getState().sessions;
}

afterEach(() => {
  vi.useRealTimers();
});

describe("opening a session", () => {
  const passwordServer = makeServer({ id: "srv-p", host: "127.0.0.1", port: 2222, username: "alice", authMethod: "password" });
  const keyServer = makeServer({ id: "srv-k", username: "bob", authMethod: "key", privateKeyId: "key-1" });
  const keylessServer = makeServer({ id: "srv-n", username: "bob", authMethod: "key" });

  it.each<[string, Server, Record<string, string>, SessionCredentials | undefined, Record<string, unknown>]>([
    ["stored password", passwordServer, { "vintral.server.password.srv-p": "pw" }, undefined,
      { username: "alice", authMethod: "password", password: "pw" }],
    ["no stored password: nothing sent, the host asks", passwordServer, {}, undefined,
      { username: "alice", authMethod: "password" }],
    ["typed credentials win over record and store", passwordServer, { "vintral.server.password.srv-p": "pw" },
      { username: "  carol ", password: "typed" }, { username: "carol", authMethod: "password", password: "typed" }],
    ["blank typed user name falls back to the record", passwordServer, {}, { username: "   " },
      { username: "alice", authMethod: "password" }],
    ["empty typed password falls back to the store", passwordServer, { "vintral.server.password.srv-p": "pw" },
      { password: "" }, { username: "alice", authMethod: "password", password: "pw" }],
    ["stored key", keyServer, { "vintral.ssh.key.key-1": "KEY" }, undefined,
      { username: "bob", authMethod: "key", privateKey: "KEY" }],
    ["key method never loads a password", keyServer, { "vintral.server.password.srv-k": "pw" }, undefined,
      { username: "bob", authMethod: "key" }],
    ["key method without a key id sends no key", keylessServer, {}, undefined, { username: "bob", authMethod: "key" }],
  ])("%s", async (_name, server, stored, credentials, expected) => {
    fakeHost.on("keychain_load", ({ service, key }) => {
      const secret = stored[service as string];
      if (secret === undefined) throw "Keyring entry error: No matching entry found in secure storage";
      expect(key).toBe(String(service).split(".").pop());
      return secret;
    });
    fakeHost.answer("ssh_connect", null);

    const id = await openSession(server, credentials);
    await settle();

    const [args] = fakeHost.callsOf("ssh_connect");
    expect(args).toEqual({ id, host: server.host, port: server.port, ...expected });
    expect(sessions().find((s) => s.id === id)?.status).toBe("connected");
  });

  it("listens for login prompts before the connect starts and stops once it has ended", async () => {
    let finish: () => void = () => {};
    fakeHost.on("keychain_load", () => {
      throw "no entry";
    });
    fakeHost.on("ssh_connect", ({ id }) => {
      fakeHost.emit(`ssh-auth-prompt-${String(id)}`, { sessionId: id, nonce: 1, instructions: "", prompt: "Password: ", echo: false });
      return new Promise<null>((resolve) => (finish = () => resolve(null)));
    });
    const id = await openSession(passwordServer);
    await settle();

    const seen: unknown[] = [];
    const stop = subscribeToPrompts(id, (payload) => seen.push(payload));
    expect(seen).toEqual([expect.objectContaining({ nonce: 1, prompt: "Password: " })]);
    stop();

    finish();
    await settle();
    expect(fakeHost.listenerCount(`ssh-auth-prompt-${id}`)).toBe(0);
  });

  it("turns a connected session to disconnected when the host says its shell ended, once", async () => {
    fakeHost.on("keychain_load", () => "pw");
    fakeHost.answer("ssh_connect", null);
    const id = await openSession(passwordServer);
    await settle();
    expect(sessions()[0]?.status).toBe("connected");
    expect(fakeHost.listenerCount(`ssh-shell-ended-${id}`)).toBe(1);

    fakeHost.emit(`ssh-shell-ended-${id}`, { sessionId: id, reason: "" });
    expect(sessions()[0]?.status).toBe("disconnected");
    expect(fakeHost.listenerCount(`ssh-shell-ended-${id}`)).toBe(0);
  });

  it("adds the record and makes it active before any network work, and resolves even when the connect fails", async () => {
    fakeHost.fail("ssh_connect", "TCP connect failed: Connection refused (os error 111)");
    // Later than any id made by the tests before, so the clock alone decides this one.
    vi.useFakeTimers({ now: 4_000_000_000_123, toFake: ["Date"] });

    const promise = openSession(passwordServer);
    expect(fakeHost.callsOf("ssh_connect")).toEqual([]);
    expect(sessions()).toEqual([
      expect.objectContaining({ id: "session-srv-p-4000000000123", protocol: "ssh", status: "connecting", server: passwordServer }),
    ]);
    expect(useAppStore.getState().activeSessionId).toBe("session-srv-p-4000000000123");
    await expect(promise).resolves.toBe("session-srv-p-4000000000123");

    await settle();
    expect(sessions()[0]).toMatchObject({ status: "error", error: "TCP connect failed: Connection refused (os error 111)" });
  });

  it("gives two sessions opened in the same millisecond distinct ids", async () => {
    vi.useFakeTimers({ now: 5_000, toFake: ["Date"] });
    const first = await openSession(passwordServer);
    const second = await openSession(passwordServer);
    expect(first).not.toBe(second);
    expect(second).toMatch(/^session-srv-p-\d+$/);
  });

  describe("reuse", () => {
    it.each([
      ["a connecting SSH session is reused", [makeSession({ id: "s1", server: passwordServer, status: "connecting" })], "s1"],
      ["a connected SSH session is reused", [makeSession({ id: "s1", server: passwordServer, status: "connected" })], "s1"],
      ["the first live one in list order wins", [
        makeSession({ id: "s0", server: passwordServer, status: "error", error: "x" }),
        makeSession({ id: "s1", server: passwordServer, status: "connected" }),
        makeSession({ id: "s2", server: passwordServer, status: "connected" }),
      ], "s1"],
      ["a failed session is never reused", [makeSession({ id: "s1", server: passwordServer, status: "error", error: "x" })], null],
      ["an RDP session is not an SSH session", [makeSession({ id: "r1", server: passwordServer, protocol: "rdp", status: "connected" })], null],
      ["another server's session is not reused", [makeSession({ id: "s1", server: keyServer, status: "connected" })], null],
    ])("%s", async (_name, existing, reused) => {
      resetAppStore({ sessions: existing });
      fakeHost.answer("ssh_connect", null);
      const id = await openSession(passwordServer, undefined, { reuseExisting: true });
      if (reused) {
        expect(id).toBe(reused);
        expect(sessions()).toEqual(existing);
        expect(fakeHost.calls).toEqual([]);
      } else {
        expect(sessions().map((s) => s.id)).toEqual([...existing.map((s) => s.id), id]);
      }
      expect(useAppStore.getState().activeSessionId).toBe(id);
    });

    it("two reusing opens one after the other make one session; without the option, two", async () => {
      fakeHost.answer("ssh_connect", null);
      const a = await openSession(passwordServer, undefined, { reuseExisting: true });
      const b = await openSession(passwordServer, undefined, { reuseExisting: true });
      expect(b).toBe(a);
      const c = await openSession(passwordServer);
      expect(c).not.toBe(a);
      expect(sessions()).toHaveLength(2);
    });
  });
});

describe("closing a session", () => {
  it("removes the record after the host answers, even when the host fails", async () => {
    resetAppStore({ sessions: [makeSession({ id: "s1", status: "connected" })], activeSessionId: "s1" });
    fakeHost.fail("ssh_disconnect", "anything");
    await closeSession("s1");
    expect(fakeHost.callsOf("ssh_disconnect")).toEqual([{ id: "s1" }]);
    expect(sessions()).toEqual([]);
    expect(useAppStore.getState().activeSessionId).toBeNull();
  });

  it("disconnects on the host a session closed while it was still connecting", async () => {
    let finishConnect: (value: null) => void = () => {};
    fakeHost.on("ssh_connect", () => new Promise((resolve) => (finishConnect = resolve)));
    fakeHost.answer("keychain_load", "pw");
    fakeHost.answer("ssh_disconnect", null);

    const id = await openSession(makeServer());
    await settle();
    await closeSession(id);
    expect(fakeHost.callsOf("ssh_disconnect")).toEqual([{ id }]);

    finishConnect(null);
    await settle();
    expect(fakeHost.callsOf("ssh_disconnect")).toEqual([{ id }, { id }]);
    expect(sessions()).toEqual([]);
  });

  it("a connect that fails after the close changes nothing", async () => {
    let failConnect: (reason: string) => void = () => {};
    fakeHost.on("ssh_connect", () => new Promise((_resolve, reject) => (failConnect = reject)));
    fakeHost.answer("keychain_load", "pw");
    fakeHost.answer("ssh_disconnect", null);
    const id = await openSession(makeServer());
    await settle();
    await closeSession(id);
    failConnect("Password is required to connect");
    await settle();
    expect(sessions()).toEqual([]);
    expect(fakeHost.callsOf("ssh_disconnect")).toHaveLength(1);
  });
});
