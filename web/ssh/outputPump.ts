// Feeds shell output to the emulator with flow control. The emulator parses one write in one go
// and then lets the page draw, and a frame can cost far more than parsing a few kilobytes. So one
// write is in the emulator at a time, and whatever arrives meanwhile waits here and goes out
// joined as the next write: a lone keystroke echo is written at once, while a flood becomes a few
// large writes and so few frames. Nothing is ever dropped or reordered.
//
// How much is joined follows how long a joined write took from write to parsed (parsing plus the
// frames and other work in between): it aims at TARGET_ROUND_MS, so the page answers input within
// about that time however fast the machine parses.

export type WriteWithCallback = (data: string, parsed: () => void) => void;

/** The time a joined write should take from write to parsed. */
export const TARGET_ROUND_MS = 100;
/** Bounds of a joined write (characters); a single chunk that is larger still goes out whole. */
export const MIN_JOINED_WRITE = 16 * 1024;
export const FIRST_JOINED_WRITE = 64 * 1024;
export const MAX_WRITE = 2 * 1024 * 1024;

export interface OutputPump {
  push(text: string): void;
  /** Characters still waiting here (not yet handed to the emulator). */
  readonly waiting: number;
  /** Stops writing; later pushes and pending callbacks do nothing. */
  close(): void;
}

export function createOutputPump(write: WriteWithCallback, now: () => number = () => performance.now()): OutputPump {
  let writing = false;
  let waitingChars = 0;
  let queue: string[] = [];
  let head = 0;
  let joinLimit = FIRST_JOINED_WRITE;
  let closed = false;

  // A write that filled at least half the limit says how large the next one can be: at most
  // twice as large, so one quick round does not jump straight to the largest write.
  const adapt = (size: number, elapsed: number) => {
    if (size < joinLimit / 2) return;
    const scaled = joinLimit * Math.min(2, TARGET_ROUND_MS / Math.max(elapsed, 1));
    joinLimit = Math.round(Math.min(MAX_WRITE, Math.max(MIN_JOINED_WRITE, scaled)));
  };

  const send = (data: string, joined: boolean) => {
    writing = true;
    const started = now();
    write(data, () => {
      writing = false;
      if (closed) return;
      if (joined) adapt(data.length, now() - started);
      sendWaiting();
    });
  };

  const sendWaiting = () => {
    if (head === queue.length) return;
    const parts: string[] = [];
    let size = 0;
    while (head < queue.length && (parts.length === 0 || size + queue[head]!.length <= joinLimit)) {
      const part = queue[head++]!;
      parts.push(part);
      size += part.length;
    }
    if (head === queue.length) {
      queue = [];
      head = 0;
    } else if (head > 1024 && head * 2 > queue.length) {
      queue = queue.slice(head);
      head = 0;
    }
    waitingChars -= size;
    send(parts.length === 1 ? parts[0]! : parts.join(""), true);
  };

  return {
    push(text) {
      if (closed || text.length === 0) return;
      if (!writing) {
        send(text, false);
        return;
      }
      queue.push(text);
      waitingChars += text.length;
    },
    get waiting() {
      return waitingChars;
    },
    close() {
      closed = true;
      queue = [];
      head = 0;
      waitingChars = 0;
    },
  };
}
