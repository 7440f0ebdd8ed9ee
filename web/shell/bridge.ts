// The page's one way to reach the host: named commands and host events.
// Screens import `invoke` and `listen` from here and nowhere else, so tests can replace this module.

/** One delivered host event; `payload` is the event's JSON payload. */
export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventHandler<T> = (event: HostEvent<T>) => void;
export type UnlistenFn = () => void;

/** The transport the host injects into the page before any script of ours runs. */
interface HostTransport {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: (event: HostEvent<unknown>) => void): Promise<UnlistenFn>;
}

declare global {
  interface Window {
    __VINTRAL_IPC__?: HostTransport;
  }
}

const NO_HOST = "The host bridge is not available in this page";

function transport(): HostTransport | undefined {
  return typeof window === "undefined" ? undefined : window.__VINTRAL_IPC__;
}

/**
 * Runs a host command. Resolves with its JSON result (null when it has none);
 * rejects with the host's error value, a plain message text for the program's own commands.
 */
export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const host = transport();
  if (!host) return Promise.reject(NO_HOST);
  return host.invoke(cmd, args ?? {}) as Promise<T>;
}

/** Subscribes to a host event; resolves to the function that ends the subscription. */
export function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  const host = transport();
  if (!host) return Promise.reject(NO_HOST);
  return host.listen(event, handler as EventHandler<unknown>);
}
