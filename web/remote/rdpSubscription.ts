// The host events of one RDP session, registered one after the other and removed together.
import { listen, type UnlistenFn } from "../shell/bridge";
import type { RdpFramePayload } from "./frameDecoder";

export interface RdpStatusPayload {
  sessionId: string;
  status: string;
  message: string | null;
}

export interface RdpResizePayload {
  sessionId: string;
  width: number;
  height: number;
}

export interface RdpSessionHandlers {
  status(payload: RdpStatusPayload): void;
  resize(payload: RdpResizePayload): void;
  /** Runs inside the host's delivery: the host counts the frame as taken once this returns. */
  frame(payload: RdpFramePayload): void;
}

export interface RdpSubscription {
  /** Settles once every listener is registered (or the subscription was closed first). */
  ready: Promise<void>;
  close(): void;
}

/**
 * Listens to "rdp-status-", "rdp-resize-" and "rdp-frame-" + id, in that order, each registration
 * waiting for the one before. After `close` no handler runs, and a registration that completes
 * later is removed at once.
 */
export function subscribeRdpSession(id: string, handlers: RdpSessionHandlers): RdpSubscription {
  let open = true;
  const unlistens: UnlistenFn[] = [];

  const add = async <T>(event: string, handler: (payload: T) => void) => {
    if (!open) return;
    const unlisten = await listen<T>(event, (e) => {
      if (open) handler(e.payload);
    });
    if (open) unlistens.push(unlisten);
    else unlisten();
  };

  const ready = (async () => {
    await add<RdpStatusPayload>(`rdp-status-${id}`, handlers.status);
    await add<RdpResizePayload>(`rdp-resize-${id}`, handlers.resize);
    await add<RdpFramePayload>(`rdp-frame-${id}`, handlers.frame);
  })().catch((error: unknown) => console.error("Failed to listen to the remote desktop session:", error));

  return {
    ready,
    close() {
      open = false;
      for (const unlisten of unlistens.splice(0)) unlisten();
    },
  };
}
