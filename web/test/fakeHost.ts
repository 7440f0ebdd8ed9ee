// A stand-in for the host behind the bridge module. Tests decide what each command answers,
// read back every call and push events to the page's listeners.
import type { EventHandler, HostEvent, UnlistenFn } from "../shell/bridge";

/** Answers one command: return a value (or a promise) to resolve, throw a value to reject with it. */
export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface HostCall {
  cmd: string;
  args: Record<string, unknown>;
}

const EVENT_NAME = /^[A-Za-z0-9\-/:_]+$/;
const BAD_EVENT_NAME = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

export class FakeHost {
  /** Every command the page sent, in order. */
  readonly calls: HostCall[] = [];
  private readonly handlers = new Map<string, CommandHandler>();
  private readonly listeners = new Map<string, Set<EventHandler<unknown>>>();
  private nextEventId = 1;

  /** Sets how `cmd` answers. Commands without a handler reject as unknown ones do on the real host. */
  on(cmd: string, handler: CommandHandler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  /** Shorthand: `cmd` resolves with `value`. */
  answer(cmd: string, value: unknown): this {
    return this.on(cmd, () => value);
  }

  /** Shorthand: `cmd` rejects with `error` (a plain text for the program's own commands). */
  fail(cmd: string, error: unknown): this {
    return this.on(cmd, () => {
      throw error;
    });
  }

  /** The calls of one command, in order. */
  callsOf(cmd: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
  }

  invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    this.calls.push({ cmd, args });
    const handler = this.handlers.get(cmd);
    // Answer asynchronously, as the real bridge does.
    return Promise.resolve().then(() => {
      if (!handler) throw `Command ${cmd} not found`;
      return handler(args);
    });
  }

  listen(event: string, handler: EventHandler<unknown>): Promise<UnlistenFn> {
    if (!EVENT_NAME.test(event)) return Promise.reject(BAD_EVENT_NAME);
    const set = this.listeners.get(event) ?? new Set();
    this.listeners.set(event, set);
    set.add(handler);
    return Promise.resolve(() => {
      set.delete(handler);
    });
  }

  /** Delivers an event to every current listener of `event`, synchronously. Wrap in `act` when it re-renders. */
  emit(event: string, payload: unknown): void {
    const delivered: HostEvent<unknown> = { event, id: this.nextEventId++, payload };
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler(delivered);
  }

  /** How many handlers currently listen to `event`; 0 once every screen has unsubscribed. */
  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  reset(): void {
    this.calls.length = 0;
    this.handlers.clear();
    this.listeners.clear();
    this.nextEventId = 1;
  }
}

/** The one fake host that replaces the bridge in every unit test; reset before each test. */
export const fakeHost = new FakeHost();
