// Which failures of a cloud write are the cloud refusing the record itself (so sending it again
// cannot help) and which are passing trouble (network, time limit, session) worth another try.

/**
 * The table client's error with the answer's HTTP status attached (0 when no answer came).
 * The error is otherwise passed on as the client gave it.
 */
export function withStatus<E extends object>(error: E, status: number): E & { status: number } {
  return Object.assign(error, { status });
}

function statusOf(error: unknown): number {
  if (typeof error !== "object" || error === null || !("status" in error)) return 0;
  return typeof error.status === "number" ? error.status : 0;
}

function codeOf(error: unknown): string {
  if (typeof error !== "object" || error === null || !("code" in error)) return "";
  return typeof error.code === "string" ? error.code : "";
}

/**
 * True when the cloud answered with a client error that is about the request's content: any 4xx
 * except an expired or missing session (401, and 403 with the gateway's token codes), a timeout
 * (408) and throttling (429).
 */
export function isRefusedByCloud(error: unknown): boolean {
  const status = statusOf(error);
  if (status < 400 || status > 499) return false;
  if (status === 401 || status === 408 || status === 429) return false;
  if (status === 403 && codeOf(error).startsWith("PGRST3")) return false;
  return true;
}
