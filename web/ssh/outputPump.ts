// Feeds shell output to the emulator with flow control. The emulator parses writes in slices and
// throws away data once its own queue grows too large; the host cannot be slowed down, so output
// beyond what the emulator has in hand waits here, joined into larger writes, and is never dropped.

export type WriteWithCallback = (data: string, parsed: () => void) => void;

/** Characters handed to the emulator and not yet parsed before further output waits here. */
export const HIGH_WATER = 512 * 1024;
/** Largest single write made from waiting output. */
export const MAX_WRITE = 256 * 1024;

export interface OutputPump {
  push(text: string): void;
  /** Characters still waiting here (not yet handed to the emulator). */
  readonly waiting: number;
  /** Stops writing; later pushes and pending callbacks do nothing. */
  close(): void;
}

export function createOutputPump(write: WriteWithCallback): OutputPump {
  let inFlight = 0;
  let waitingChars = 0;
  let queue: string[] = [];
  let head = 0;
  let closed = false;

  const send = (data: string) => {
    inFlight += data.length;
    write(data, () => {
      inFlight -= data.length;
      drain();
    });
  };

  const drain = () => {
    while (!closed && head < queue.length && inFlight < HIGH_WATER) {
      const parts: string[] = [];
      let size = 0;
      while (head < queue.length && (parts.length === 0 || size + queue[head]!.length <= MAX_WRITE)) {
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
      send(parts.join(""));
    }
  };

  return {
    push(text) {
      if (closed || text.length === 0) return;
      if (head === queue.length && inFlight < HIGH_WATER) {
        send(text);
        return;
      }
      queue.push(text);
      waitingChars += text.length;
      drain();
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
