// The stand-in's realtime feed at the protocol level: malformed messages, and deletions, which the
// hosted service sends to every subscriber of the table with only the row's primary key.
import { createClient } from "@supabase/supabase-js";
import { afterEach, describe, expect, inject, it, vi } from "vitest";

const standin = inject("cloudStandin");
const password = crypto.randomUUID();

type Frame = [string | null, string | null, string, string, Record<string, unknown>];

/** One socket of the feed in the protocol's array form, collecting every frame it receives. */
async function feed() {
  const url = new URL("/realtime/v1/websocket", standin!.url);
  url.protocol = "ws:";
  url.searchParams.set("apikey", standin!.publishableKey);
  url.searchParams.set("vsn", "2.0.0");
  const socket = new WebSocket(url);
  const frames: Frame[] = [];
  socket.addEventListener("message", (event) => frames.push(JSON.parse(String(event.data)) as Frame));
  await new Promise((open, fail) => {
    socket.addEventListener("open", open);
    socket.addEventListener("error", fail);
  });
  return {
    frames,
    send: (message: string) => socket.send(message),
    reply: (ref: string) =>
      vi.waitFor(
        () => {
          const reply = frames.find((frame) => frame[1] === ref && frame[3] === "phx_reply");
          if (!reply) throw new Error(`no reply to ${ref} yet`);
          return reply;
        },
        { timeout: 5000 },
      ),
    close: () => socket.close(),
  };
}

async function account(name: string) {
  const client = createClient(standin!.url, standin!.publishableKey, {
    auth: { persistSession: false, autoRefreshToken: false, storageKey: name },
  });
  const email = `${name}-${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}@example.com`;
  const { data, error } = await client.auth.signUp({ email, password });
  if (error) throw error;
  return { client, userId: data.user!.id, token: data.session!.access_token };
}

describe.skipIf(!standin)("the stand-in's realtime feed", () => {
  const open: Array<{ close(): void }> = [];
  afterEach(() => {
    for (const socket of open.splice(0)) socket.close();
  });

  it.each([
    ["text that is not JSON", "{not json", null],
    ["a topic that is not text", JSON.stringify([null, "7", 42, "phx_join", {}]), "7"],
    ["an event that is not text", JSON.stringify([null, "8", "realtime:x", { join: true }, {}]), "8"],
    ["a payload that is a list", JSON.stringify([null, "9", "realtime:x", "phx_join", [1, 2]]), "9"],
    ["a frame of the wrong length", JSON.stringify(["1", "2"]), "2"],
    ["a bare number", "42", null],
  ])("answers %s with an error and keeps serving", async (_, message, ref) => {
    const socket = await feed();
    open.push(socket);
    socket.send(message);
    await vi.waitFor(() => expect(socket.frames).toHaveLength(1), { timeout: 5000 });
    const [, answeredRef, , event, payload] = socket.frames[0]!;
    expect({ answeredRef, event, payload }).toEqual({
      answeredRef: ref,
      event: "phx_reply",
      payload: { status: "error", response: { reason: "malformed message" } },
    });

    socket.send(JSON.stringify([null, "hb", "phoenix", "heartbeat", {}]));
    expect((await socket.reply("hb"))[4]).toEqual({ status: "ok", response: {} });
  });

  it("sends a deletion to every subscriber of the table with only the row's key; inserts only to the owner", async () => {
    const [owner, other] = await Promise.all([account("deleting-owner"), account("other-subscriber")]);
    const sockets = await Promise.all([feed(), feed()]);
    open.push(...sockets);
    const [ownerFeed, otherFeed] = sockets;
    for (const [socket, who] of [
      [ownerFeed!, owner],
      [otherFeed!, other],
    ] as const) {
      socket.send(
        JSON.stringify([
          "j",
          "j",
          "realtime:vintral-realtime",
          "phx_join",
          { config: { postgres_changes: [{ event: "*", schema: "public", table: "servers" }] }, access_token: who.token },
        ]),
      );
      expect((await socket.reply("j"))[4]).toMatchObject({ status: "ok" });
    }

    const id = crypto.randomUUID();
    expect((await owner.client.from("servers").insert({ id, user_id: owner.userId, name: "gone-soon", host: "h" })).error).toBeNull();
    expect((await owner.client.from("servers").delete().eq("id", id)).error).toBeNull();

    const changes = (socket: typeof ownerFeed) =>
      socket!.frames
        .filter((frame) => frame[3] === "postgres_changes")
        .map((frame) => frame[4].data as { type: string; record?: { id: string }; old_record?: Record<string, unknown> });
    await vi.waitFor(() => expect(changes(ownerFeed).map((c) => c.type)).toEqual(["INSERT", "DELETE"]), { timeout: 5000 });
    await vi.waitFor(() => expect(changes(otherFeed).map((c) => c.type)).toEqual(["DELETE"]), { timeout: 5000 });
    expect(changes(otherFeed)[0]!.old_record).toEqual({ id });
    expect(changes(ownerFeed)[1]!.old_record).toEqual({ id });
  });
});
