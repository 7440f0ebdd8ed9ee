import { useEffect, type ReactNode } from "react";
import { useNavigate, useParams } from "react-router";
import { ChevronRight, ChevronUp, CircleAlert, FolderPlus, HardDrive, House, Loader2, RefreshCw, Upload } from "lucide-react";
import { ServerNotFound } from "../../shell/ServerNotFound";
import { useAppStore } from "../../shell/store";
import { pickServerSession } from "../serverSession";
import { closeSession, openSession } from "../sshSessions";
import { displayName } from "./fileDisplay";
import { FileDetailPanel } from "./FileDetailPanel";
import { FileList } from "./FileList";
import { parentPath, pathCrumbs } from "./remotePaths";
import { useSftpListing } from "./useSftpListing";

const SESSION_ENDED = "Session ended";

function ToolButton({ label, icon, disabled, onClick }: { label: string; icon: ReactNode; disabled?: boolean; onClick?: () => void }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      disabled={disabled}
      onClick={onClick}
      className="rounded-md bg-transparent p-1.5 text-muted hover:bg-card hover:text-green disabled:cursor-not-allowed disabled:opacity-50 disabled:hover:bg-transparent disabled:hover:text-muted"
    >
      {icon}
    </button>
  );
}

function openFailed(error: unknown): void {
  console.error("Failed to open SSH session:", error);
}

/** The screen at /files/:id (a server id): the server's remote files over SFTP. */
export function SftpBrowser() {
  const { id = "" } = useParams();
  // Another server starts afresh at "/": a path of one server means nothing on another.
  return <ServerFiles key={id} id={id} />;
}

function ServerFiles({ id }: { id: string }) {
  const navigate = useNavigate();
  const server = useAppStore((state) => state.servers.find((s) => s.id === id));
  const session = useAppStore((state) => pickServerSession(state.sessions, id));
  const listing = useSftpListing(session?.id, session?.status === "connected");

  // Once per server: a session closed while the screen is shown is not opened again behind the user's back.
  const serverListed = server !== undefined;
  useEffect(() => {
    const state = useAppStore.getState();
    const listed = state.servers.find((s) => s.id === id);
    if (!listed || pickServerSession(state.sessions, id)) return;
    openSession(listed, undefined, { reuseExisting: true }).catch(openFailed);
  }, [id, serverListed]);

  if (!server) return <ServerNotFound navigate={navigate} />;

  const sessionFailure =
    session?.status === "error" ? (session.error ?? "Connect failed") : session?.status === "disconnected" ? SESSION_ENDED : null;
  const errorText = listing.error ?? sessionFailure;

  const retry = () => {
    if (listing.error !== null || !session || sessionFailure === null) {
      listing.refresh();
      return;
    }
    // A failed or ended session cannot list anything: connect again, dropping the dead one.
    const dead = session.id;
    openSession(server, undefined, { reuseExisting: true })
      .then((newId) => {
        if (newId !== dead) return closeSession(dead);
      })
      .catch(openFailed);
  };

  const selectedEntry = listing.selected !== null ? listing.entries[listing.selected] : undefined;
  const atRoot = listing.path === "/";

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <header className="flex shrink-0 select-none items-center justify-between border-b border-border bg-panel px-4 py-2">
        <div className="flex min-w-0 items-center gap-2">
          <HardDrive size={12} color="var(--amber)" aria-hidden="true" />
          <span className="font-mono text-[11px] text-[var(--text)]">{server.name}</span>
          <span className="h-3 w-px bg-border" />
          <nav aria-label="Path" className="flex min-w-0 items-center gap-1 overflow-hidden font-mono text-[11px]">
            <button type="button" aria-label="Root folder" className="text-muted hover:text-white" onClick={() => listing.navigate("/")}>
              <House size={10} aria-hidden="true" />
            </button>
            {pathCrumbs(listing.path).map((crumb) => (
              <span key={crumb.path} className="flex min-w-0 items-center gap-1">
                <ChevronRight size={10} color="var(--text-faint)" aria-hidden="true" className="shrink-0" />
                <button
                  type="button"
                  className="truncate whitespace-pre text-muted hover:text-green"
                  onClick={() => listing.navigate(crumb.path)}
                >
                  {displayName(crumb.name)}
                </button>
              </span>
            ))}
          </nav>
        </div>
        <div className="flex items-center gap-1.5">
          <ToolButton
            label="Up"
            icon={<ChevronUp size={12} aria-hidden="true" />}
            disabled={atRoot}
            onClick={() => !atRoot && listing.navigate(parentPath(listing.path))}
          />
          <ToolButton
            label="Refresh"
            icon={<RefreshCw size={12} aria-hidden="true" />}
            disabled={listing.loading}
            onClick={listing.refresh}
          />
          <span className="mx-1 h-3 w-px bg-border" />
          <ToolButton label="New folder" icon={<FolderPlus size={12} aria-hidden="true" />} />
          <ToolButton label="Upload" icon={<Upload size={12} aria-hidden="true" />} />
        </div>
      </header>

      <div className="flex min-h-0 flex-1">
        <div className="flex min-w-0 flex-1 flex-col overflow-auto bg-black p-2">
          {session?.status === "connecting" && (
            <div className="flex flex-col items-center gap-3 py-10">
              <Loader2 size={24} color="var(--green)" className="animate-spin" aria-hidden="true" />
              <p className="font-mono text-[12px] text-muted">Connecting SFTP...</p>
            </div>
          )}
          {errorText !== null ? (
            <div
              role="alert"
              className="card m-2 flex items-start gap-3"
              style={{
                padding: 14,
                borderColor: "color-mix(in srgb, var(--red) 20%, transparent)",
                background: "color-mix(in srgb, var(--red) 5%, transparent)",
              }}
            >
              <CircleAlert size={16} color="var(--red)" className="shrink-0" aria-hidden="true" />
              <div className="min-w-0">
                <h2 className="mb-1 font-mono text-[12px] font-bold text-red">SFTP Error</h2>
                <p className="break-words font-mono text-[10px] text-muted">{errorText}</p>
                <button
                  type="button"
                  className="mt-3 rounded border border-border bg-card px-3 py-1 font-mono text-[10px] hover:border-green hover:text-green"
                  onClick={retry}
                >
                  Retry
                </button>
              </div>
            </div>
          ) : (
            session?.status === "connected" && (
              <FileList
                entries={listing.entries}
                selected={listing.selected}
                onSelect={listing.select}
                onOpen={(index) => {
                  const entry = listing.entries[index];
                  if (entry?.is_dir) listing.navigate(entry.path);
                }}
              />
            )
          )}
        </div>
        {selectedEntry && <FileDetailPanel entry={selectedEntry} />}
      </div>
    </div>
  );
}
