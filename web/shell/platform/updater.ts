// Page-side wrapper of the shell's updater commands; loaded on first use.
import { invoke, listen } from "../bridge";

/** What the host tells about a newer release. */
export interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: Record<string, unknown>;
}

/** One progress message of a download. */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export type DownloadEventHandler = (event: DownloadEvent) => void;

let nextChannel = 1;

// A per-call event name on which the host reports progress. The listener is in place before the
// command goes out, so the first message cannot be missed; it ends with the call.
async function withChannel<T>(onEvent: DownloadEventHandler | undefined, run: (channel: string) => Promise<T>): Promise<T> {
  const channel = `channel:update-${nextChannel++}-${Math.random().toString(36).slice(2, 10)}`;
  const unlisten = await listen<DownloadEvent>(channel, (message) => onEvent?.(message.payload));
  try {
    return await run(channel);
  } finally {
    unlisten();
  }
}

/** A newer release, held by the host under `rid` until closed. */
export class Update {
  readonly available = true;
  readonly rid: number;
  readonly currentVersion: string;
  readonly version: string;
  readonly date: string | null;
  readonly body: string | null;
  readonly rawJson: Record<string, unknown>;

  constructor(metadata: UpdateMetadata) {
    this.rid = metadata.rid;
    this.currentVersion = metadata.currentVersion;
    this.version = metadata.version;
    this.date = metadata.date ?? null;
    this.body = metadata.body ?? null;
    this.rawJson = metadata.rawJson;
  }

  /** Downloads and checks the release, keeping it in the host for `install`. */
  download(onEvent?: DownloadEventHandler): Promise<void> {
    return withChannel(onEvent, (channel) => invoke<void>("plugin:updater|download", { onEvent: channel, rid: this.rid }));
  }

  /** Installs a release that `download` fetched. */
  install(): Promise<void> {
    return invoke<void>("plugin:updater|install", { rid: this.rid });
  }

  /** Downloads, checks and installs the release; resolves once it is installed. */
  downloadAndInstall(onEvent?: DownloadEventHandler): Promise<void> {
    return withChannel(onEvent, (channel) =>
      invoke<void>("plugin:updater|download_and_install", { onEvent: channel, rid: this.rid }),
    );
  }

  /** Lets the host forget this release. */
  close(): Promise<void> {
    return invoke<void>("plugin:resources|close", { rid: this.rid });
  }
}

/** Asks the host for a newer release than the running one; null when there is none. */
export async function check(): Promise<Update | null> {
  const metadata = await invoke<UpdateMetadata | null>("plugin:updater|check", {});
  return metadata ? new Update(metadata) : null;
}
