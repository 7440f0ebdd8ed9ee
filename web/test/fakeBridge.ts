// Replaces shell/bridge in unit tests (see setup.ts): same exports, answered by the fake host.
import type { EventHandler, UnlistenFn } from "../shell/bridge";
import { fakeHost } from "./fakeHost";

export type { EventHandler, HostEvent, UnlistenFn } from "../shell/bridge";

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return fakeHost.invoke(cmd, args ?? {}) as Promise<T>;
}

export function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  return fakeHost.listen(event, handler as EventHandler<unknown>);
}
