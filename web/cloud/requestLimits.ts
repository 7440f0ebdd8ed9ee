// Time limits on cloud requests. A request that never answers must not hold up every later sync,
// so each request of the client is cut off after a while, and each step of a sync has its own limit
// on top (the session check may wait on a token refresh, which is several requests).

/** How long one request to the cloud may take. */
export const CLOUD_REQUEST_TIMEOUT_MS = 15_000;

/** How long one step of a sync (a read, a write, the device step) may take. */
export const SYNC_STEP_TIMEOUT_MS = 20_000;

/**
 * The error of a request cut off by its time limit. The code makes the table client give up at once
 * instead of trying the same read again, which would multiply the wait.
 */
export class CloudTimeoutError extends Error {
  override readonly name = "TimeoutError";
  readonly code = "ABORT_ERR";
}

function seconds(ms: number): string {
  const value = ms / 1000;
  return `${Number.isInteger(value) ? value : value.toFixed(1)} s`;
}

export function timeoutMessage(what: string, ms: number): string {
  return `The cloud did not answer ${what} within ${seconds(ms)}`;
}

/** A fetch that aborts the request when it has not answered within `timeoutMs`. */
export function fetchWithTimeout(timeoutMs: number, base: typeof fetch = (...args) => fetch(...args)): typeof fetch {
  return (input, init) => {
    const controller = new AbortController();
    const given = init?.signal;
    const abortFromCaller = () => controller.abort(given?.reason);
    if (given?.aborted) controller.abort(given.reason);
    else given?.addEventListener("abort", abortFromCaller, { once: true });
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, timeoutMs);
    return base(input, { ...init, signal: controller.signal })
      .catch((error: unknown) => {
        throw timedOut ? new CloudTimeoutError(timeoutMessage("a request", timeoutMs)) : error;
      })
      .finally(() => {
        clearTimeout(timer);
        given?.removeEventListener("abort", abortFromCaller);
      });
  };
}

/** `work` or, when it has not settled within `ms`, a rejection naming `what`. The work itself goes on. */
export function withTimeout<T>(work: Promise<T>, ms: number, what: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new CloudTimeoutError(timeoutMessage(what, ms))), ms);
  });
  return Promise.race([work, limit]).finally(() => clearTimeout(timer));
}
