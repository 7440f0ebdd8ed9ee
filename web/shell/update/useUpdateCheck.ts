import { useCallback, useEffect, useRef, useState } from "react";
import type { DownloadEvent, Update } from "../platform/updater";

export type DownloadStatus = "idle" | "downloading" | "installing" | "done" | "error";

export interface UpdateCheckState {
  available: boolean;
  version: string | null;
  checking: boolean;
  /** 0 to 100, or null while the size is unknown. */
  downloadProgress: number | null;
  downloadStatus: DownloadStatus;
  downloadError: string | null;
  downloadAndInstall: () => Promise<void>;
}

/** How long after start the one update check runs. */
export const UPDATE_CHECK_DELAY_MS = 5_000;

type Fields = Omit<UpdateCheckState, "downloadAndInstall">;

const INITIAL: Fields = {
  available: false,
  version: null,
  checking: false,
  downloadProgress: null,
  downloadStatus: "idle",
  downloadError: null,
};

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Asks the host once, 5 s after mount, whether a newer release exists, and offers to download,
 * install and restart into it. Check failures are silent: nothing is offered.
 */
export function useUpdateCheck(): UpdateCheckState {
  const [fields, setFields] = useState<Fields>(INITIAL);
  const update = useRef<Update | null>(null);
  // Set synchronously, so two calls in the same turn (a double click) start one download.
  const busy = useRef(false);
  const mounted = useRef(true);

  const patch = useCallback((change: Partial<Fields>) => {
    if (mounted.current) setFields((current) => ({ ...current, ...change }));
  }, []);

  useEffect(() => {
    mounted.current = true;
    const timer = setTimeout(() => {
      patch({ checking: true });
      void (async () => {
        try {
          const { check } = await import("../platform/updater");
          const found = await check();
          update.current = found;
          patch({ available: found !== null, version: found?.version ?? null });
        } catch {
          update.current = null;
          patch({ available: false, version: null });
        } finally {
          patch({ checking: false });
        }
      })();
    }, UPDATE_CHECK_DELAY_MS);
    return () => {
      mounted.current = false;
      clearTimeout(timer);
    };
  }, [patch]);

  const downloadAndInstall = useCallback(async () => {
    const found = update.current;
    if (!found || busy.current) return;
    busy.current = true;
    patch({ downloadError: null, downloadStatus: "downloading", downloadProgress: 0 });
    let received = 0;
    let total = 0;
    // Messages that arrive after the call has settled change nothing.
    let settled = false;
    const onEvent = (message: DownloadEvent) => {
      if (settled) return;
      switch (message.event) {
        case "Started":
          total = message.data.contentLength ?? 0;
          patch({ downloadProgress: 0 });
          break;
        case "Progress":
          received += message.data.chunkLength;
          patch({ downloadProgress: total > 0 ? Math.min(100, Math.round((received / total) * 100)) : null });
          break;
        case "Finished":
          patch({ downloadProgress: 100, downloadStatus: "installing" });
          break;
      }
    };
    try {
      await found.downloadAndInstall(onEvent);
      settled = true;
      patch({ downloadStatus: "done" });
      const { relaunch } = await import("../platform/process");
      await relaunch();
    } catch (error) {
      settled = true;
      patch({ downloadStatus: "error", downloadError: messageOf(error) });
    } finally {
      busy.current = false;
    }
  }, [patch]);

  return { ...fields, downloadAndInstall };
}
