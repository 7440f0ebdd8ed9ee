import { useEffect, useRef, useState, type ComponentType } from "react";
import { useNavigate } from "react-router";
import { X } from "lucide-react";
import { AboutSettings } from "./AboutSettings";
import { AiSettings } from "./AiSettings";
import { AlertsSettings } from "./AlertsSettings";
import { AppearanceSettings } from "./AppearanceSettings";
import { GeneralSettings } from "./GeneralSettings";
import { MervikSettings } from "./MervikSettings";
import { SETTINGS_SECTIONS, type SettingsSectionId } from "./settingsSections";
import { SshKeysSettings } from "./SshKeysSettings";
import { SyncSettings } from "./SyncSettings";
import { TerminalSettings } from "./TerminalSettings";

const SECTION_SCREENS: Readonly<Record<SettingsSectionId, ComponentType>> = {
  appearance: AppearanceSettings,
  general: GeneralSettings,
  terminal: TerminalSettings,
  keys: SshKeysSettings,
  ai: AiSettings,
  sync: SyncSettings,
  mervik: MervikSettings,
  alerts: AlertsSettings,
  about: AboutSettings,
};

/**
 * Back to where Settings was opened from, or to the start screen when there is nothing to go back to.
 * Only once: going back lands a moment later, and a repeated Escape meanwhile must not go back further.
 */
function useCloseSettings(): () => void {
  const navigate = useNavigate();
  const closing = useRef(false);
  return () => {
    if (closing.current) return;
    closing.current = true;
    if (window.history.length > 1) void navigate(-1);
    else void navigate("/");
  };
}

/**
 * The Settings screen: a navigation column of sections and one section at a time. It always opens
 * on Appearance; Escape closes it from anywhere, also while typing in a field.
 */
export function SettingsPage() {
  const [active, setActive] = useState<SettingsSectionId>("appearance");
  const close = useCloseSettings();

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      close();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  });

  const Section = SECTION_SCREENS[active];
  return (
    <div className="relative flex min-h-0 flex-1 overflow-hidden" data-testid="settings-page">
      <nav className="flex w-44 shrink-0 flex-col border-r border-border bg-panel py-4" aria-label="Settings sections">
        <div className="text-vintral-label mb-3 px-4">◈ Settings</div>
        <ul className="flex flex-col gap-0.5 px-2">
          {SETTINGS_SECTIONS.map(({ id, label, glyph: Glyph }) => {
            const selected = id === active;
            return (
              <li key={id}>
                <button
                  type="button"
                  aria-current={selected ? "page" : undefined}
                  onClick={() => setActive(id)}
                  className={`flex w-full items-center gap-2 rounded px-3 py-2 text-left font-mono text-[11px] transition-colors ${
                    selected ? "bg-green/10 text-green" : "text-muted hover:bg-card hover:text-white"
                  }`}
                >
                  <Glyph size={13} aria-hidden="true" />
                  {label}
                </button>
              </li>
            );
          })}
        </ul>
      </nav>
      <main className="min-w-0 flex-1 overflow-y-auto p-8">
        <div className="mx-auto max-w-[672px]">
          <Section />
        </div>
      </main>
      <button
        type="button"
        title="Close Settings (Esc)"
        aria-label="Close Settings"
        onClick={close}
        className="group absolute top-3 right-3 z-10 flex h-7 w-7 items-center justify-center rounded border border-border bg-card hover:bg-panel"
      >
        <X size={14} className="text-muted group-hover:text-[var(--text)]" aria-hidden="true" />
      </button>
    </div>
  );
}
