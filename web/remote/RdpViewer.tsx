import { useState } from "react";
import { useNavigate, useParams } from "react-router";
import { CircleAlert, LoaderCircle, Monitor, Power, Settings } from "lucide-react";
import { ServerNotFound } from "../shell/ServerNotFound";
import { useAppStore } from "../shell/store";
import { useLocalStorage } from "../shell/useLocalStorage";
import { CredentialsDialog } from "./CredentialsDialog";
import { RdpSettingsPanel } from "./RdpSettingsPanel";
import { RdpStatePill } from "./RdpStatePill";
import { RDP_PREFERENCE_KEYS } from "./rdpSettings";
import { useRdpViewer } from "./useRdpViewer";

/** The screen at /rdp/:id (a server id): that server's remote desktop, drawn in the window. */
export function RdpViewer() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const server = useAppStore((state) => state.servers.find((s) => s.id === id));

  const [quality, setQuality] = useLocalStorage<string>(RDP_PREFERENCE_KEYS.quality, "high");
  const [resolution, setResolution] = useLocalStorage<string>(RDP_PREFERENCE_KEYS.resolution, "fit");
  const [visualEffects, setVisualEffects] = useLocalStorage<boolean>(RDP_PREFERENCE_KEYS.visualEffects, false);
  const [audio, setAudio] = useLocalStorage<boolean>(RDP_PREFERENCE_KEYS.audio, false);
  const [settingsOpen, setSettingsOpen] = useState(false);

  const viewer = useRdpViewer(id, server, { quality, resolution, visualEffects: visualEffects === true, audio: audio === true }, navigate);
  const { viewState } = viewer;

  if (!server) return <ServerNotFound navigate={navigate} />;

  const live = viewState === "connecting" || viewState === "connected";
  const showsCanvas = viewState === "connected" || viewState === "disconnected";

  return (
    <div className="flex min-h-0 flex-1 flex-col overflow-hidden bg-[var(--bg)]">
      <header className="flex h-8 shrink-0 select-none items-center justify-between border-b border-border bg-panel px-3">
        <div className="flex min-w-0 items-center gap-2">
          <Monitor size={11} color="var(--blue)" aria-hidden="true" />
          <span className="font-mono text-[11px] text-muted">{server.name}</span>
          <span className="font-mono text-[9px] text-faint">
            {server.host}:{viewer.port}
          </span>
        </div>
        <div className="flex items-center gap-1.5">
          <RdpStatePill state={viewState} />
          <button
            type="button"
            title="RDP settings"
            aria-pressed={settingsOpen}
            onClick={() => setSettingsOpen(!settingsOpen)}
            className="flex h-6 w-6 items-center justify-center rounded border border-border"
            style={{ background: settingsOpen ? "var(--bg-card)" : "transparent" }}
          >
            <Settings size={12} color={settingsOpen ? "var(--text)" : "var(--text-muted)"} aria-hidden="true" />
          </button>
          <button
            type="button"
            title={live ? "Disconnect" : "Close"}
            onClick={() => void viewer.disconnect()}
            className="flex h-6 w-6 items-center justify-center rounded border border-[rgba(255,59,92,0.2)] bg-[rgba(255,59,92,0.08)]"
          >
            <Power size={12} color="var(--red)" aria-hidden="true" />
          </button>
        </div>
      </header>

      <div ref={viewer.containerRef} className="relative flex min-h-0 flex-1 items-center justify-center overflow-hidden">
        {settingsOpen && (
          <RdpSettingsPanel
            quality={quality}
            setQuality={setQuality}
            resolution={resolution}
            setResolution={setResolution}
            visualEffects={visualEffects === true}
            setVisualEffects={setVisualEffects}
            audio={audio === true}
            setAudio={setAudio}
            canReconnect={viewState === "connected" || viewState === "error" || viewState === "disconnected"}
            onReconnect={() => {
              setSettingsOpen(false);
              void viewer.reconnect();
            }}
            onClose={() => setSettingsOpen(false)}
          />
        )}
        {viewState === "connecting" && (
          <div className="flex flex-col items-center gap-3">
            <LoaderCircle size={24} color="var(--blue)" className="animate-spin" aria-hidden="true" />
            <p className="font-mono text-[11px] text-muted">Connecting to {server.host}…</p>
          </div>
        )}
        {viewState === "error" && (
          <div className="flex flex-col items-center gap-3 px-6">
            <CircleAlert size={24} color="var(--red)" aria-hidden="true" />
            <p className="font-mono text-[11px] text-red">Connection failed</p>
            {viewer.errorText && (
              <p className="max-w-[36rem] whitespace-pre-wrap break-words text-center text-[10px] text-muted" data-testid="rdp-error">
                {viewer.errorText}
              </p>
            )}
            <button
              type="button"
              onClick={viewer.tryAgain}
              className="rounded border border-[var(--blue)] bg-[var(--blue-dim,rgba(0,200,255,0.1))] px-3 py-1.5 text-[10px] text-[var(--blue)]"
            >
              Try again
            </button>
          </div>
        )}
        {/* Always mounted, so frames that arrive before the first render of "connected" are kept. */}
        <canvas
          ref={viewer.setCanvas}
          tabIndex={0}
          aria-label="Remote desktop"
          data-remote-width={viewer.remoteSize.width}
          data-remote-height={viewer.remoteSize.height}
          className="absolute inset-0 h-full w-full cursor-default bg-black outline-none"
          style={{ display: showsCanvas ? "block" : "none" }}
          {...viewer.canvasHandlers}
        />
      </div>

      <CredentialsDialog
        isOpen={viewState === "prompting"}
        title={`Connect to ${server.name}`}
        subtitle={`Remote Desktop at ${server.host}:${viewer.port}`}
        initialUsername={server.username ?? ""}
        requirePassword
        onSubmit={(credentials) => void viewer.connect(credentials)}
        onCancel={viewer.cancel}
      />
    </div>
  );
}
