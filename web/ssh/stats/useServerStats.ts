import { useEffect, useState } from "react";
import { invoke } from "../../shell/bridge";
import type { ServerStats } from "./serverStats";

export const STATS_HISTORY_LENGTH = 20;

export interface ServerStatsState {
  stats: ServerStats | null;
  /** `cpu_percent` of the latest answers, oldest first. */
  history: number[];
  isLoading: boolean;
  error: string | null;
}

function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * Polls `ssh_get_stats` for a session every `intervalMs`, at once when the id changes.
 * A tick is skipped while the previous poll is unanswered (each one runs a remote command, so they
 * would only queue up behind a slow server), and an answer that arrives after the id changed or the
 * view went away is dropped.
 */
export function useServerStats(sessionId: string | null, intervalMs = 3000): ServerStatsState {
  const [state, setState] = useState<ServerStatsState>({ stats: null, history: [], isLoading: true, error: null });

  useEffect(() => {
    if (sessionId === null) {
      setState({ stats: null, history: [], isLoading: false, error: null });
      return;
    }
    let current = true;
    let inFlight = false;
    setState((previous) => (previous.isLoading ? previous : { ...previous, isLoading: true }));

    const poll = () => {
      if (inFlight) return;
      inFlight = true;
      invoke<ServerStats>("ssh_get_stats", { id: sessionId })
        .then(
          (stats) => {
            if (!current) return;
            setState((previous) => ({
              stats,
              history: [...previous.history.slice(-(STATS_HISTORY_LENGTH - 1)), stats.cpu_percent ?? 0],
              isLoading: false,
              error: null,
            }));
          },
          (error: unknown) => {
            if (!current) return;
            setState((previous) => ({ ...previous, error: failureText(error), isLoading: false }));
          },
        )
        .finally(() => {
          inFlight = false;
        });
    };

    poll();
    const timer = setInterval(poll, intervalMs);
    return () => {
      current = false;
      clearInterval(timer);
    };
  }, [sessionId, intervalMs]);

  return state;
}
