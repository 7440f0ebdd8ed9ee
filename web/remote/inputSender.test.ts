import { describe, expect, it } from "vitest";
import { fakeHost } from "../test/fakeHost";
import { createInputSender } from "./inputSender";
import { subscribeRdpSession } from "./rdpSubscription";

async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

const move = (x: number) => ({ x, y: 0, button: 0, down: false, wheel: 0 });

describe("input sender", () => {
  it("keeps one call in flight, keeps order, and folds waiting moves into the latest", async () => {
    const answers: (() => void)[] = [];
    const held = () => new Promise<null>((resolve) => answers.push(() => resolve(null)));
    fakeHost.on("rdp_send_key", held).on("rdp_send_mouse", held);
    const sender = createInputSender();

    sender.key("s1", { scan_code: 30, down: true, extended: false });
    sender.mouse("s1", move(1));
    sender.mouse("s1", move(2));
    sender.mouse("s1", { ...move(3), button: 1, down: true });
    sender.mouse("s1", move(4));
    sender.mouse("s1", move(5));
    sender.key("s1", { scan_code: 30, down: false, extended: false });
    await settle();
    expect(fakeHost.calls).toHaveLength(1);
    expect(sender.pending()).toBe(4);

    while (answers.length > 0) {
      answers.shift()!();
      await settle();
    }
    expect(fakeHost.calls.map((c) => [c.cmd, c.args.event])).toEqual([
      ["rdp_send_key", { scan_code: 30, down: true, extended: false }],
      ["rdp_send_mouse", move(2)],
      ["rdp_send_mouse", { ...move(3), button: 1, down: true }],
      ["rdp_send_mouse", move(5)],
      ["rdp_send_key", { scan_code: 30, down: false, extended: false }],
    ]);
  });

  it("goes on after a failed call", async () => {
    fakeHost.fail("rdp_send_key", "No active session: s1").answer("rdp_send_mouse", null);
    const sender = createInputSender();
    sender.key("s1", { scan_code: 1, down: true, extended: false });
    sender.mouse("s1", move(9));
    await settle();
    expect(fakeHost.calls.map((c) => c.cmd)).toEqual(["rdp_send_key", "rdp_send_mouse"]);
    expect(sender.pending()).toBe(0);
  });
});

describe("session subscription", () => {
  const names = (id: string) => ["status", "resize", "frame"].map((kind) => `rdp-${kind}-${id}`);

  it.each([0, 1, 2, 3, 6])("closed after %i microtasks, it leaves no listener behind", async (ticks) => {
    const subscription = subscribeRdpSession("s1", { status() {}, resize() {}, frame() {} });
    for (let i = 0; i < ticks; i++) await Promise.resolve();
    subscription.close();
    await subscription.ready;
    await settle();
    expect(names("s1").map((name) => fakeHost.listenerCount(name))).toEqual([0, 0, 0]);
  });

  it("delivers each event to its handler until closed", async () => {
    const seen: string[] = [];
    const subscription = subscribeRdpSession("s1", {
      status: (p) => seen.push(`status ${p.status}`),
      resize: (p) => seen.push(`resize ${p.width}`),
      frame: (p) => seen.push(`frame ${p.x}`),
    });
    await subscription.ready;
    fakeHost.emit("rdp-status-s1", { sessionId: "s1", status: "connected", message: null });
    fakeHost.emit("rdp-resize-s1", { sessionId: "s1", width: 800, height: 600 });
    fakeHost.emit("rdp-frame-s1", { sessionId: "s1", x: 4, y: 0, width: 1, height: 1, pixels: "AAAAAA==" });
    subscription.close();
    fakeHost.emit("rdp-status-s1", { sessionId: "s1", status: "disconnected", message: null });
    expect(seen).toEqual(["status connected", "resize 800", "frame 4"]);
  });
});
