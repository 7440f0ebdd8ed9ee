import { describe, expect, it } from "vitest";
import { fakeHost } from "../../test/fakeHost";
import { check, type DownloadEvent } from "./updater";

describe("updater module", () => {
  it("returns null when the host knows no newer release", async () => {
    fakeHost.answer("plugin:updater|check", null);
    await expect(check()).resolves.toBeNull();
  });

  it("hands progress from the call's own channel to the handler and stops listening after", async () => {
    fakeHost
      .answer("plugin:updater|check", { rid: 3, currentVersion: "1.0.36", version: "1.0.37", date: "2026-01-01", body: "n", rawJson: { a: 1 } })
      .on("plugin:updater|download_and_install", (args) => {
        fakeHost.emit(args.onEvent as string, { event: "Started", data: { contentLength: 4 } });
        fakeHost.emit(args.onEvent as string, { event: "Finished" });
        return null;
      })
      .answer("plugin:resources|close", null);
    const update = await check();
    expect(update).toMatchObject({ available: true, rid: 3, version: "1.0.37", date: "2026-01-01", body: "n" });

    const seen: DownloadEvent[] = [];
    await update!.downloadAndInstall((event) => seen.push(event));
    const onEvent = fakeHost.callsOf("plugin:updater|download_and_install")[0]?.onEvent as string;
    expect(seen).toEqual([{ event: "Started", data: { contentLength: 4 } }, { event: "Finished" }]);
    expect(fakeHost.listenerCount(onEvent)).toBe(0);

    await update!.close();
    expect(fakeHost.callsOf("plugin:resources|close")).toEqual([{ rid: 3 }]);
  });

  it("stops listening when the download is refused", async () => {
    fakeHost
      .answer("plugin:updater|check", { rid: 1, currentVersion: "1.0.36", version: "2.0.0", date: null, body: null, rawJson: {} })
      .fail("plugin:updater|download_and_install", "The signature verification failed");
    const update = await check();
    await expect(update!.downloadAndInstall()).rejects.toBe("The signature verification failed");
    const onEvent = fakeHost.callsOf("plugin:updater|download_and_install")[0]?.onEvent as string;
    expect(fakeHost.listenerCount(onEvent)).toBe(0);
  });
});
