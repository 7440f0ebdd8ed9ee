import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, listen } from "./bridge";

// Every other test talks to the fake host; this one checks the real forwarding.
vi.unmock("./bridge");

afterEach(() => {
  delete window.__VINTRAL_IPC__;
});

describe("bridge", () => {
  it("forwards commands and events to the injected transport", async () => {
    const unlisten = vi.fn();
    const transport = {
      invoke: vi.fn().mockResolvedValue({ ok: 1 }),
      listen: vi.fn().mockResolvedValue(unlisten),
    };
    window.__VINTRAL_IPC__ = transport;

    await expect(invoke("ssh_is_connected", { id: "s1" })).resolves.toEqual({ ok: 1 });
    expect(transport.invoke).toHaveBeenCalledWith("ssh_is_connected", { id: "s1" });

    const handler = vi.fn();
    await expect(listen("ssh-data-s1", handler)).resolves.toBe(unlisten);
    expect(transport.listen).toHaveBeenCalledWith("ssh-data-s1", handler);
  });

  it("passes the host's rejection value through unchanged", async () => {
    window.__VINTRAL_IPC__ = {
      invoke: () => Promise.reject("Command foo not found"),
      listen: () => Promise.reject("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."),
    };
    await expect(invoke("foo")).rejects.toBe("Command foo not found");
    await expect(listen("bad name", () => {})).rejects.toMatch(/^Event name must include/);
  });

  it("rejects plainly when the page runs without a host", async () => {
    await expect(invoke("get_local_stats")).rejects.toBe("The host bridge is not available in this page");
    await expect(listen("rdp-status", () => {})).rejects.toBe("The host bridge is not available in this page");
  });
});
