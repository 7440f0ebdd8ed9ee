import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeHost } from "../../test/fakeHost";
// Loaded up front, so the hook's on-demand imports resolve while the timers are fake.
import "../platform/updater";
import "../platform/process";
import { UpdateBanner } from "./UpdateBanner";
import { useUpdateCheck, type UpdateCheckState } from "./useUpdateCheck";

const METADATA = { rid: 7, currentVersion: "1.0.36", version: "1.0.37", date: null, body: null, rawJson: {} };

/** Lets the timers run for `ms` and every promise they start settle. */
async function elapse(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** Answers download_and_install by sending `messages` on the call's channel, then resolving (or rejecting with `failure`). */
function downloadSends(messages: unknown[], failure?: unknown) {
  fakeHost.on("plugin:updater|download_and_install", (args) => {
    for (const message of messages) fakeHost.emit(args.onEvent as string, message);
    if (failure !== undefined) throw failure;
    return null;
  });
}

async function checkedHook() {
  fakeHost.answer("plugin:updater|check", METADATA).answer("plugin:process|restart", null);
  const hook = renderHook(() => useUpdateCheck());
  await elapse(5_000);
  return hook;
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("useUpdateCheck", () => {
  it("checks once, 5 s after mount, and never when unmounted before", async () => {
    fakeHost.answer("plugin:updater|check", null);
    const early = renderHook(() => useUpdateCheck());
    await elapse(4_999);
    early.unmount();
    await elapse(10_000);
    expect(fakeHost.callsOf("plugin:updater|check")).toHaveLength(0);

    const hook = renderHook(() => useUpdateCheck());
    await elapse(4_999);
    expect(fakeHost.callsOf("plugin:updater|check")).toHaveLength(0);
    await elapse(1);
    await elapse(60_000);
    expect(fakeHost.callsOf("plugin:updater|check")).toEqual([{}]);
    expect(hook.result.current.checking).toBe(false);
  });

  it.each([
    ["a newer release", (h: typeof fakeHost) => h.answer("plugin:updater|check", METADATA), true, "1.0.37"],
    ["no newer release", (h: typeof fakeHost) => h.answer("plugin:updater|check", null), false, null],
    ["a refused check", (h: typeof fakeHost) => h.fail("plugin:updater|check", "Could not fetch a valid release JSON from the remote"), false, null],
  ])("reports %s", async (_, answer, available, version) => {
    answer(fakeHost);
    const hook = renderHook(() => useUpdateCheck());
    await elapse(5_000);
    expect(hook.result.current).toMatchObject({ available, version, checking: false, downloadStatus: "idle", downloadProgress: null });
  });

  it.each([
    [
      "a known length",
      [{ event: "Started", data: { contentLength: 200 } }, { event: "Progress", data: { chunkLength: 50 } }],
      25,
    ],
    ["no length", [{ event: "Started", data: {} }, { event: "Progress", data: { chunkLength: 50 } }], null],
    [
      "more bytes than announced",
      [{ event: "Started", data: { contentLength: 100 } }, { event: "Progress", data: { chunkLength: 80 } }, { event: "Progress", data: { chunkLength: 80 } }],
      100,
    ],
  ])("follows the download's progress with %s", async (_, messages, expected) => {
    const hook = await checkedHook();
    let finish!: () => void;
    fakeHost.on("plugin:updater|download_and_install", (args) => {
      for (const message of messages) fakeHost.emit(args.onEvent as string, message);
      return new Promise<null>((resolve) => (finish = () => resolve(null)));
    });
    await act(async () => {
      void hook.result.current.downloadAndInstall();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(hook.result.current).toMatchObject({ downloadStatus: "downloading", downloadProgress: expected });
    await act(async () => {
      finish();
      await vi.advanceTimersByTimeAsync(0);
    });
  });

  it("installs, then restarts the application", async () => {
    const hook = await checkedHook();
    const seen: Partial<UpdateCheckState>[] = [];
    fakeHost.on("plugin:updater|download_and_install", (args) => {
      fakeHost.emit(args.onEvent as string, { event: "Started", data: { contentLength: 10 } });
      fakeHost.emit(args.onEvent as string, { event: "Progress", data: { chunkLength: 10 } });
      fakeHost.emit(args.onEvent as string, { event: "Finished" });
      return new Promise((resolve) => setTimeout(() => resolve(null), 100));
    });
    await act(async () => {
      void hook.result.current.downloadAndInstall();
      await vi.advanceTimersByTimeAsync(0);
    });
    seen.push({ ...hook.result.current });
    await elapse(100);
    expect(seen[0]).toMatchObject({ downloadStatus: "installing", downloadProgress: 100 });
    expect(hook.result.current.downloadStatus).toBe("done");
    expect(fakeHost.callsOf("plugin:updater|download_and_install")).toEqual([{ onEvent: expect.stringMatching(/^channel:/), rid: 7 }]);
    expect(fakeHost.callsOf("plugin:process|restart")).toEqual([{}]);
  });

  it.each([
    ["a plain text", "The signature verification failed", "The signature verification failed"],
    ["an error object", new Error("Failed to install package"), "Failed to install package"],
  ])("reports a download refused with %s", async (_, failure, text) => {
    const hook = await checkedHook();
    downloadSends([{ event: "Started", data: {} }], failure);
    await act(async () => {
      await hook.result.current.downloadAndInstall();
    });
    expect(hook.result.current).toMatchObject({ downloadStatus: "error", downloadError: text });
    expect(fakeHost.callsOf("plugin:process|restart")).toHaveLength(0);
  });

  it("reports a failed restart as a failure", async () => {
    const hook = await checkedHook();
    downloadSends([]);
    fakeHost.fail("plugin:process|restart", "restart failed");
    await act(async () => {
      await hook.result.current.downloadAndInstall();
    });
    expect(hook.result.current).toMatchObject({ downloadStatus: "error", downloadError: "restart failed" });
  });

  it("starts one download for two quick calls, and none without a release", async () => {
    fakeHost.answer("plugin:updater|check", null);
    const none = renderHook(() => useUpdateCheck());
    await elapse(5_000);
    await act(async () => {
      await none.result.current.downloadAndInstall();
    });
    expect(fakeHost.callsOf("plugin:updater|download_and_install")).toHaveLength(0);

    const hook = await checkedHook();
    downloadSends([]);
    await act(async () => {
      const first = hook.result.current.downloadAndInstall();
      const second = hook.result.current.downloadAndInstall();
      await Promise.all([first, second]);
    });
    expect(fakeHost.callsOf("plugin:updater|download_and_install")).toHaveLength(1);
  });
});

describe("UpdateBanner", () => {
  const base: UpdateCheckState = {
    available: true,
    version: "1.0.37",
    checking: false,
    downloadProgress: null,
    downloadStatus: "idle",
    downloadError: null,
    downloadAndInstall: async () => {},
  };

  it.each([
    [{ available: false }, null],
    [{ downloadStatus: "downloading", downloadProgress: 42 }, "Vintral v1.0.37 is availableDownloading... 42%"],
    [{ downloadStatus: "downloading", downloadProgress: null }, "Vintral v1.0.37 is availableDownloading... %"],
    [{ downloadStatus: "installing", downloadProgress: 100 }, "Vintral v1.0.37 is availableInstalling..."],
    [{ downloadStatus: "error", downloadError: "x" }, "Vintral v1.0.37 is availableUpdate failed. Check settings."],
    [{ downloadStatus: "done" }, "Vintral v1.0.37 is availableInstall UpdateSkip for now"],
  ] as [Partial<UpdateCheckState>, string | null][])("shows %o as %s", (change, text) => {
    const { container } = render(<UpdateBanner state={{ ...base, ...change }} />);
    expect(container.textContent || null).toBe(text);
  });

  it("installs on Install Update and hides on Skip for now", () => {
    const downloadAndInstall = vi.fn(async () => {});
    const { container, rerender } = render(<UpdateBanner state={{ ...base, downloadAndInstall }} />);
    fireEvent.click(screen.getByText("Install Update"));
    expect(downloadAndInstall).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText("Skip for now"));
    rerender(<UpdateBanner state={{ ...base, downloadAndInstall }} />);
    expect(container).toBeEmptyDOMElement();
  });
});
