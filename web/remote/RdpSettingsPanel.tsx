import type { ReactNode } from "react";
import { ChevronDown, RefreshCw, X } from "lucide-react";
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

// Drawn by the page rather than the toolkit, so the select follows the theme like the rest of the panel.
const selectClass =
  "w-full appearance-none rounded-md border border-border bg-card py-1 pl-2 pr-6 font-mono text-[11px] text-[var(--text)] outline-none [&>option]:bg-[var(--bg-panel)]";

function Select({ value, onChange, children }: { value: string; onChange: (value: string) => void; children: ReactNode }) {
  return (
    <span className="relative block">
      <select className={selectClass} value={value} onChange={(event) => onChange(event.target.value)}>
        {children}
      </select>
      <ChevronDown size={11} className="pointer-events-none absolute right-2 top-1/2 -translate-y-1/2 text-faint" aria-hidden="true" />
    </span>
  );
}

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
        <Select value={props.quality} onChange={props.setQuality}>
          {RDP_QUALITY_OPTIONS.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </Select>
      </label>
      <label className="flex flex-col gap-1 text-[10px] text-muted">
        Resolution
        <Select value={props.resolution} onChange={props.setResolution}>
          <option value="fit">Fit to window</option>
          {RDP_RESOLUTIONS.map((resolution) => (
            <option key={resolution} value={resolution}>
              {resolutionLabel(resolution)}
            </option>
          ))}
        </Select>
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
