// Each save of the key is a synchronous host command that holds the window while the keyring
// answers, so saves never queue up: one runs at a time, and what was typed meanwhile is saved next
// as one value (the latest).

export interface LatestValueSaver {
  save(value: string): void;
}

/**
 * `report` hears the outcome of a save only when nothing newer waits, so it always describes the
 * latest value: null when it was stored, else the failure.
 */
export function createLatestValueSaver(
  store: (value: string) => Promise<void>,
  report: (failure: unknown | null) => void,
): LatestValueSaver {
  let running = false;
  let waiting: { value: string } | null = null;

  const run = (value: string) => {
    running = true;
    store(value).then(
      () => finish(null),
      (failure: unknown) => finish(failure ?? "failed"),
    );
  };

  const finish = (failure: unknown | null) => {
    running = false;
    if (waiting) {
      const next = waiting.value;
      waiting = null;
      run(next);
    } else {
      report(failure);
    }
  };

  return {
    save(value) {
      if (running) waiting = { value };
      else run(value);
    },
  };
}
