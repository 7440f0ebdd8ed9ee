// A view that re-attaches to a running shell gets the shell's scrollback and also live chunks. The
// host appends each chunk to the scrollback before it emits it, and the command's answer and the
// events travel separately, so the first chunks delivered after attaching may already be at the end
// of the scrollback. Those leading chunks are dropped; everything else passes through in order.

export interface OverlapFilter {
  /** Takes the next live chunk; returns the chunks that can be written now. */
  accept(chunk: string): string[];
  /** Ends the check (after a short wait): whatever was still undecided is written. */
  flush(): string[];
}

export function createOverlapFilter(scrollback: string): OverlapFilter {
  let deciding = scrollback.length > 0;
  let pending: string[] = [];
  let pendingText = "";

  const release = (): string[] => {
    deciding = false;
    const out = pending;
    pending = [];
    pendingText = "";
    return out;
  };

  return {
    accept(chunk) {
      if (!deciding) return [chunk];
      pending.push(chunk);
      pendingText += chunk;
      if (scrollback.endsWith(pendingText)) {
        // The duplicates reach exactly to the end of the scrollback; nothing after them can be one.
        release();
        return [];
      }
      // Still a possible run of duplicates only while it matches somewhere inside the scrollback.
      return scrollback.includes(pendingText) ? [] : release();
    },
    flush() {
      return deciding ? release() : [];
    },
  };
}
