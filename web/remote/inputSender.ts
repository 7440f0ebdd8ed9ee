// Sends keyboard and mouse input to the host one command at a time. The host runs each command as
// its own task, so two calls in flight may reach the session in either order; a key-up overtaking
// its key-down would leave the key held on the remote. While a call is in flight later input waits,
// and pointer moves that pile up meanwhile collapse into the latest one.
import { invoke } from "../shell/bridge";

export interface KeyEventRecord {
  scan_code: number;
  down: boolean;
  extended: boolean;
}

export interface MouseEventRecord {
  x: number;
  y: number;
  button: number;
  down: boolean;
  wheel: number;
}

type Input = { kind: "key"; event: KeyEventRecord } | { kind: "mouse"; event: MouseEventRecord };

function isPlainMove(input: Input | undefined): boolean {
  return input?.kind === "mouse" && input.event.button === 0 && input.event.wheel === 0;
}

export interface InputSender {
  key(sessionId: string, event: KeyEventRecord): void;
  mouse(sessionId: string, event: MouseEventRecord): void;
  /** How many inputs wait behind the call in flight. */
  pending(): number;
}

export function createInputSender(): InputSender {
  const queue: { sessionId: string; input: Input }[] = [];
  let inFlight = false;

  const pump = () => {
    const next = queue.shift();
    if (!next) {
      inFlight = false;
      return;
    }
    inFlight = true;
    const { sessionId, input } = next;
    const call =
      input.kind === "key"
        ? invoke("rdp_send_key", { id: sessionId, event: input.event })
        : invoke("rdp_send_mouse", { id: sessionId, event: input.event });
    // Input failures are not the user's concern: the session's status events tell what happened.
    call.catch(() => {}).finally(pump);
  };

  const enqueue = (sessionId: string, input: Input) => {
    const last = queue[queue.length - 1];
    if (isPlainMove(input) && last && last.sessionId === sessionId && isPlainMove(last.input)) {
      queue[queue.length - 1] = { sessionId, input };
    } else {
      queue.push({ sessionId, input });
    }
    if (!inFlight) pump();
  };

  return {
    key: (sessionId, event) => enqueue(sessionId, { kind: "key", event }),
    mouse: (sessionId, event) => enqueue(sessionId, { kind: "mouse", event }),
    pending: () => queue.length,
  };
}
