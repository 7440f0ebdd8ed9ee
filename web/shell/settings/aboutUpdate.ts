// The About card's own update flow: check, download and install with progress, then offer a restart.
import type { DownloadEvent } from "../platform/updater";

/** A newer release that the updater offers. */
export interface OfferedUpdate {
  version: string;
  downloadAndInstall(onEvent: (event: DownloadEvent) => void): Promise<void>;
}

/** What About needs from the shell. */
export interface AboutUpdater {
  /** The application's version text. */
  version(): Promise<string>;
  /** A newer release, or null when this is the latest. */
  check(): Promise<OfferedUpdate | null>;
  relaunch(): Promise<void>;
}

export type AboutUpdateState = "idle" | "checking" | "downloading" | "ready" | "up-to-date" | "error";

export interface AboutUpdateView {
  state: AboutUpdateState;
  /** The offered version. */
  version: string;
  /** Whole percent of the download; may exceed 100 when more arrives than announced. */
  percent: number;
  error: string;
}

export const INITIAL_UPDATE_VIEW: AboutUpdateView = { state: "idle", version: "", percent: 0, error: "" };

/** The text a failure shows: an error object's message, anything else a fixed text. */
export function updateFailureText(failure: unknown): string {
  return failure instanceof Error && failure.message !== "" ? failure.message : "Update check failed";
}

/**
 * Runs one check and, when a release is offered, its download and install, reporting every change
 * through `update`. The percentage is kept from an earlier attempt until the first new progress.
 */
export async function runUpdateCheck(updater: AboutUpdater, update: (change: Partial<AboutUpdateView>) => void): Promise<void> {
  update({ state: "checking", error: "" });
  try {
    const offered = await updater.check();
    if (!offered) {
      update({ state: "up-to-date" });
      return;
    }
    update({ state: "downloading", version: offered.version });
    let received = 0;
    let total = 0;
    await offered.downloadAndInstall((message) => {
      switch (message.event) {
        case "Started":
          total = message.data.contentLength ?? 0;
          break;
        case "Progress":
          received += message.data.chunkLength;
          if (total > 0) update({ percent: Math.round((received / total) * 100) });
          break;
        case "Finished":
          update({ state: "ready" });
          break;
      }
    });
    update({ state: "ready" });
  } catch (failure) {
    update({ state: "error", error: updateFailureText(failure) });
  }
}
