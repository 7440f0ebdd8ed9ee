import { RefreshCw, X } from "lucide-react";
import { SettingToggle } from "./SettingToggle";
import { RDP_QUALITY_OPTIONS, RDP_RESOLUTIONS, resolutionLabel } from "./rdpSettings";

interface RdpSettingsPanelProps {
  quality: string;
  setQuality: (value: string) => void;
  resolution: string;
  setResolution: (value: string) => void;
  visualEffects: boolean;
  setVisualEffects: (value: boolean) => void;
  audio: boolean;
  setAudio: (value: boolean) => void;
  canReconnect: boolean;
  onReconnect: () => void;
  onClose: () => void;
}

const selectClass =
  "w-full rounded-md border border-border bg-card px-2 py-1 font-mono text-[11px] text-[var(--text)] outline-none";

/** The viewer's connection preferences, floating over the desktop; changes apply at the next connect. */
export function RdpSettingsPanel(props: RdpSettingsPanelProps) {
  return (
    <div
      role="dialog"
      aria-label="RDP Settings"
      className="absolute right-2 top-2 z-30 flex w-[252px] flex-col gap-3 rounded-lg border border-border bg-panel p-3 shadow-[0_12px_32px_rgba(0,0,0,0.45)]"
    >
      <div className="flex items-center justify-between">
        <span className="font-mono text-[9px] uppercase tracking-[1px] text-faint">RDP Settings</span>
        <button type="button" title="Close" className="border-none bg-transparent p-0 text-faint" onClick={props.onClose}>
          <X size={12} aria-hidden="true" />
        </button>
      </div>
      <label className="flex flex-col gap-1 text-[10px] text-muted">
        Quality
        <select className={selectClass} value={props.quality} onChange={(e) => props.setQuality(e.target.value)}>
          {RDP_QUALITY_OPTIONS.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
      </label>
      <label className="flex flex-col gap-1 text-[10px] text-muted">
        Resolution
        <select className={selectClass} value={props.resolution} onChange={(e) => props.setResolution(e.target.value)}>
          <option value="fit">Fit to window</option>
          {RDP_RESOLUTIONS.map((resolution) => (
            <option key={resolution} value={resolution}>
              {resolutionLabel(resolution)}
            </option>
          ))}
        </select>
      </label>
      <SettingToggle
        label="Visual effects"
        hint="Wallpaper, themes & animations"
        value={props.visualEffects}
        onChange={props.setVisualEffects}
      />
      <SettingToggle label="Remote audio" hint="Play the remote machine's sound" value={props.audio} onChange={props.setAudio} />
      {props.canReconnect && (
        <button
          type="button"
          onClick={props.onReconnect}
          className="flex w-full items-center justify-center gap-1.5 rounded-md border border-[var(--border-green)] bg-[var(--green-dim)] py-1.5 text-[11px] text-green"
        >
          <RefreshCw size={11} aria-hidden="true" />
          Reconnect to apply
        </button>
      )}
      <p className="text-[9px] text-faint">Settings take effect on the next connection.</p>
    </div>
  );
}
