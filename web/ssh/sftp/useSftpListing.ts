import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../../shell/bridge";
import type { FileEntry } from "./fileEntry";
import { sortEntries } from "./remotePaths";

export interface SftpListing {
  /** The folder the user navigated to; only navigation changes it. */
  path: string;
  /** The entries of `path`, sorted; empty until its listing has answered. */
  entries: FileEntry[];
  loading: boolean;
  error: string | null;
  /** Index into `entries`: names the server sent as different bytes may read the same. */
  selected: number | null;
  navigate(path: string): void;
  refresh(): void;
  select(index: number): void;
}

interface Listed {
  path: string;
  entries: FileEntry[];
}

function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * The remote folder a browser shows. Lists the current path whenever it changes and whenever the
 * session becomes connected or is replaced. Every listing carries a token and only the latest one's
 * answer is used, so a slow answer for a folder the user already left never shows under another path.
 */
export function useSftpListing(sessionId: string | undefined, connected: boolean): SftpListing {
  const [path, setPath] = useState("/");
  const [listed, setListed] = useState<Listed>({ path: "", entries: [] });
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [selected, setSelected] = useState<number | null>(null);
  const latest = useRef(0);

  const list = useCallback(
    (target: string) => {
      if (sessionId === undefined || !connected) return;
      const token = ++latest.current;
      setLoading(true);
      setError(null);
      setSelected(null);
      invoke<FileEntry[]>("sftp_list", { id: sessionId, path: target }).then(
        (entries) => {
          if (token !== latest.current) return;
          setListed({ path: target, entries: sortEntries(entries) });
          setLoading(false);
        },
        (failure: unknown) => {
          if (token !== latest.current) return;
          setError(failureText(failure));
          setLoading(false);
        },
      );
    },
    [sessionId, connected],
  );

  useEffect(() => {
    list(path);
    return () => {
      // Whatever is still out answers for a path or session the view has left.
      latest.current++;
      setLoading(false);
    };
  }, [list, path]);

  // A listing error belongs to the session it came from.
  useEffect(() => setError(null), [sessionId]);

  const refresh = useCallback(() => list(path), [list, path]);
  const navigate = useCallback((target: string) => {
    setSelected(null);
    setPath(target);
  }, []);

  return {
    path,
    entries: listed.path === path ? listed.entries : [],
    loading,
    error,
    selected: listed.path === path ? selected : null,
    navigate,
    refresh,
    select: setSelected,
  };
}
