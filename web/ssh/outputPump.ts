// Feeds shell output to the emulator with flow control. The emulator parses one write in one go
// and then lets the page draw, and a frame can cost far more than parsing a few kilobytes. So one
// write is in the emulator at a time, and whatever arrives meanwhile waits here and goes out
// joined as the next write: a lone keystroke echo is written at once, while a flood becomes a few
// large writes and so few frames. Nothing is ever dropped or reordered.
//
// The host reads a shell's output only while the page has not fallen too far behind (a budget the
// page pays back with `ssh_shell_ack`). The pump reports what the emulator has parsed, in steps of
// ACK_STEP characters, so an output flood waits in the server and not in the page. ACK_STEP must
// stay well below the host's resume mark, or the host would wait for an acknowledgement that
// never comes.
//
// How much is joined follows how long the last joined write took to parse, against a budget: the
// time the page spent on everything else (drawing, events) between two writes, within
// PARSE_BUDGET_MS and MAX_PARSE_BUDGET_MS. So parsing gets about half of the page's time when
// frames are slow, and one write never holds the page for long, however fast the machine parses.

/** The emulator's writes: a plain one for output that can go out at once, a timed one for joined output. */
export interface EmulatorWrites {
  write(data: string, parsed: () => void): void;
  /** `parsed` gets how long parsing `data` itself took (ms). */
  writeTimed(data: string, parsed: (parseMs: number) => void): void;
}

/** Bounds of how long parsing one joined write should hold the page. */
export const PARSE_BUDGET_MS = 12;
export const MAX_PARSE_BUDGET_MS = 30;
/** Bounds of a joined write (characters); a single chunk that is larger still goes out whole. */
export const MIN_JOINED_WRITE = 16 * 1024;
export const FIRST_JOINED_WRITE = 64 * 1024;
export const MAX_WRITE = 2 * 1024 * 1024;

/** Characters parsed before the pump acknowledges them to the host. */
export const ACK_STEP = 128 * 1024;

export interface OutputPump {
  /** `counted`: the text came from the host's output events and is acknowledged once parsed. */
  push(text: string, counted?: boolean): void;
  /** Characters still waiting here (not yet handed to the emulator). */
  readonly waiting: number;
  /** Stops writing; later pushes and pending callbacks do nothing. */
  close(): void;
}

export interface PumpOptions {
  /** Told how many counted characters the emulator has parsed, ACK_STEP or more at a time. */
  acknowledge?: (chars: number) => void;
  now?: () => number;
}

export function createOutputPump(emulator: EmulatorWrites, options: PumpOptions = {}): OutputPump {
  const now = options.now ?? (() => performance.now());
  const acknowledge = options.acknowledge ?? (() => {});
  let writing = false;
  let waitingChars = 0;
  let queue: string[] = [];
  let counts: number[] = []; // counted characters of each queued part
  let head = 0;
  let parsedUnacknowledged = 0;
  let joinLimit = FIRST_JOINED_WRITE;
  let closed = false;

  // A write that filled at least half the limit says how large the next one can be: at most
  // twice as large, so one quick parse does not jump straight to the largest write.
  const adapt = (size: number, parseMs: number, otherMs: number) => {
    if (size < joinLimit / 2) return;
    const budget = Math.min(MAX_PARSE_BUDGET_MS, Math.max(PARSE_BUDGET_MS, otherMs));
    const scaled = joinLimit * Math.min(2, budget / Math.max(parseMs, 1));
    joinLimit = Math.round(Math.min(MAX_WRITE, Math.max(MIN_JOINED_WRITE, scaled)));
  };

  const parsed = (counted: number) => {
    writing = false;
    if (closed) return;
    parsedUnacknowledged += counted;
    if (parsedUnacknowledged >= ACK_STEP) {
      const chars = parsedUnacknowledged;
      parsedUnacknowledged = 0;
      acknowledge(chars);
    }
    sendWaiting();
  };

  // Output that finds the emulator idle (a keystroke's echo) goes out untimed: the emulator then
  // parses it at once, where a timed write would wait for the page's next turn.
  const sendAlone = (data: string, counted: number) => {
    writing = true;
    emulator.write(data, () => parsed(counted));
  };

  const sendJoined = (data: string, counted: number) => {
    writing = true;
    const started = now();
    emulator.writeTimed(data, (parseMs) => {
      if (!closed) adapt(data.length, parseMs, now() - started - parseMs);
      parsed(counted);
    });
  };

  const sendWaiting = () => {
    if (head === queue.length) return;
    const parts: string[] = [];
    let size = 0;
    let counted = 0;
    while (head < queue.length && (parts.length === 0 || size + queue[head]!.length <= joinLimit)) {
      counted += counts[head]!;
      const part = queue[head++]!;
      parts.push(part);
      size += part.length;
    }
    if (head === queue.length) {
      queue = [];
      counts = [];
      head = 0;
    } else if (head > 1024 && head * 2 > queue.length) {
      queue = queue.slice(head);
      counts = counts.slice(head);
      head = 0;
    }
    waitingChars -= size;
    sendJoined(parts.length === 1 ? parts[0]! : parts.join(""), counted);
  };

  return {
    push(text, isCounted = true) {
      if (closed || text.length === 0) return;
      const counted = isCounted ? text.length : 0;
      if (!writing) {
        sendAlone(text, counted);
        return;
      }
      queue.push(text);
      counts.push(counted);
      waitingChars += text.length;
    },
    get waiting() {
      return waitingChars;
    },
    close() {
      closed = true;
      queue = [];
      counts = [];
      head = 0;
      waitingChars = 0;
    },
  };
}
