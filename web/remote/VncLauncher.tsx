import { useState } from "react";
import { useNavigate, useParams } from "react-router";
import { Folder, Info, MonitorPlay, Play } from "lucide-react";
import { invoke } from "../shell/bridge";
import { ServerNotFound } from "../shell/ServerNotFound";
import { useAppStore } from "../shell/store";
import { CredentialsDialog } from "./CredentialsDialog";
import { vncPortOf } from "./serverPorts";

function launchFailureText(rejection: unknown): string {
  if (typeof rejection === "string") return rejection;
  if (rejection !== null && typeof rejection === "object") {
    const message = (rejection as { message?: unknown }).message;
    if (typeof message === "string") return message;
  }
  return "Launch failed";
}

/** The screen at /vnc/:id: opens the server in the system's VNC viewer. */
export function VncLauncher() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const server = useAppStore((state) => state.servers.find((s) => s.id === id));
  const [error, setError] = useState<string | null>(null);
  const [launching, setLaunching] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);

  if (!server) return <ServerNotFound navigate={navigate} />;
  const port = vncPortOf(server);

  const launch = async (typed?: { username: string; password: string }) => {
    setError(null);
    setLaunching(true);
    try {
      await invoke("launch_vnc", {
        host: server.host,
        port,
        username: typed?.username || server.username || null,
        password: typed?.password || null,
      });
    } catch (rejection) {
      setError(launchFailureText(rejection));
    } finally {
      setLaunching(false);
    }
  };

  const open = () => {
    if ((server.username ?? "").trim() === "") setDialogOpen(true);
    else void launch();
  };

  return (
    <div className="flex flex-1 flex-col items-center justify-center p-8 text-center">
      <MonitorPlay size={56} className="mb-6 text-green" aria-hidden="true" />
      <h1 className="font-display text-[24px] font-bold text-white">{server.name}</h1>
      <p className="mb-8 font-mono text-[14px] text-muted">
        {server.host}:{port}
      </p>
      <button
        type="button"
        onClick={open}
        disabled={launching}
        className="flex items-center gap-2 rounded-lg bg-green px-6 py-3 font-mono text-[14px] font-bold text-black hover:opacity-90 disabled:opacity-50"
      >
        <Play size={14} aria-hidden="true" />
        {launching ? "Launching…" : "Open VNC Viewer"}
      </button>
      {error && (
        <p
          role="alert"
          className="mt-6 max-w-md rounded border border-red/20 bg-red/10 px-3 py-2 font-mono text-[12px] text-red"
        >
          {error}
        </p>
      )}
      <p className="mt-8 flex items-center gap-1.5 font-mono text-[10px] text-faint">
        <Info size={11} aria-hidden="true" />
        <span>
          Requires a registered <code>vnc://</code> handler such as TightVNC, RealVNC, or UltraVNC.
        </span>
      </p>
      {server.group && (
        <p className="mt-4 flex items-center gap-1.5 font-mono text-[10px] text-faint">
          <Folder size={11} aria-hidden="true" />
          {server.group}
        </p>
      )}
      <CredentialsDialog
        isOpen={dialogOpen}
        title={`Connect to ${server.name}`}
        subtitle={`VNC at ${server.host}:${port}. Password is optional — most viewers will ask if it's required.`}
        initialUsername={server.username ?? ""}
        requirePassword={false}
        onSubmit={(credentials) => {
          setDialogOpen(false);
          void launch(credentials);
        }}
        onCancel={() => setDialogOpen(false)}
      />
    </div>
  );
}
