// A view that attaches to a running shell gets the shell's scrollback as the answer of
// `ssh_shell_open`, and live chunks as events. The answer and the events travel separately, so the
// view listens before it asks and holds the chunks meanwhile. When the scrollback is not empty the
// host puts a seam marker ({seam: true}) into the event stream exactly where the scrollback ends:
// held chunks before it are already in the scrollback and are dropped, everything after it is new.
// Should no marker come (an older host), the held chunks are written after a short wait: output
// shown twice is better than output lost.

/** The host's marker, on the output's own event stream. */
export function isSeamMarker(payload: unknown): boolean {
  return typeof payload === "object" && payload !== null && (payload as { seam?: unknown }).seam === true;
}

export interface AttachSeam {
  /** Takes the next live chunk; returns the chunks that can be written now. */
  chunk(text: string): string[];
  /** The host's seam marker arrived. */
  seam(): string[];
  /** `ssh_shell_open` answered with this scrollback, which the caller writes first. */
  opened(scrollback: string): string[];
  /** The marker is overdue: whatever is still held is written. */
  giveUp(): string[];
  /** Whether chunks are still being held. */
  readonly holding: boolean;
}

export function createAttachSeam(): AttachSeam {
  let answered = false;
  let needSeam = false; // the answer had a scrollback, so the marker decides
  let seamSeen = false;
  let held: string[] = [];

  const release = (): string[] => {
    const out = held;
    held = [];
    needSeam = false;
    return out;
  };

  const holding = () => !answered || (needSeam && !seamSeen);

  return {
    chunk(text) {
      if (!holding()) return [text];
      held.push(text);
      return [];
    },
    seam() {
      if (seamSeen || (answered && !needSeam)) return [];
      seamSeen = true;
      // Everything held so far was emitted before the scrollback was taken: it is in it.
      held = [];
      return answered ? release() : [];
    },
    opened(scrollback) {
      answered = true;
      needSeam = scrollback.length > 0 && !seamSeen;
      if (needSeam) return [];
      // A new shell (nothing before the answer can be in an empty scrollback), or the marker came first.
      return release();
    },
    giveUp() {
      if (!answered) return [];
      seamSeen = true;
      return release();
    },
    get holding() {
      return holding();
    },
  };
}
