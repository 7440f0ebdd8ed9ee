import { describe, expect, it, vi } from "vitest";
import { invoke, listen } from "../shell/bridge";
import { fakeHost } from "./fakeHost";

describe("fake host behind the bridge", () => {
  it("answers through per-command handlers and logs every call", async () => {
    fakeHost.answer("ssh_is_connected", true).fail("ssh_disconnect", "Session not found");
    fakeHost.on("ssh_execute", ({ command }) => `ran ${String(command)}`);

    await expect(invoke("ssh_is_connected", { id: "a" })).resolves.toBe(true);
    await expect(invoke("ssh_disconnect", { id: "a" })).rejects.toBe("Session not found");
    await expect(invoke("ssh_execute", { id: "a", command: "uptime" })).resolves.toBe("ran uptime");
    await expect(invoke("launch_vnc")).rejects.toBe("Command launch_vnc not found");

    expect(fakeHost.calls.map((call) => call.cmd)).toEqual(["ssh_is_connected", "ssh_disconnect", "ssh_execute", "launch_vnc"]);
    expect(fakeHost.callsOf("ssh_execute")).toEqual([{ id: "a", command: "uptime" }]);
  });

  it("delivers emitted events to current listeners until they unlisten", async () => {
    const handler = vi.fn();
    const unlisten = await listen<string>("ssh-data-session-1", handler);
    fakeHost.emit("ssh-data-session-1", "hello");
    fakeHost.emit("ssh-data-session-2", "not mine");
    unlisten();
    fakeHost.emit("ssh-data-session-1", "late");

    expect(handler).toHaveBeenCalledExactlyOnceWith({ event: "ssh-data-session-1", id: 1, payload: "hello" });
    expect(fakeHost.listenerCount("ssh-data-session-1")).toBe(0);
  });

  it("refuses event names the host would refuse", async () => {
    await expect(listen("ssh-data-bad id", () => {})).rejects.toMatch(/^Event name must include only/);
  });
});
