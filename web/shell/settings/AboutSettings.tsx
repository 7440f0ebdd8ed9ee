import { Download, ExternalLink, Info } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { shellUpdater } from "./shellUpdater";
import { runUpdateCheck, INITIAL_UPDATE_VIEW, type AboutUpdateView } from "./aboutUpdate";
import { ACCENT_BUTTON, NEUTRAL_BUTTON } from "./buttonLooks";
import { SettingsCard } from "./SettingsCard";
import { SettingsField } from "./SettingsField";

/** The feedback mail link; the subject is already encoded for the address. */
export function feedbackLink(address: string | undefined = import.meta.env.VITE_SUPPORT_EMAIL): string {
  return `mailto:${address?.trim() || "support@dunmarrow.com"}?subject=Vintral%20Windows%20Feedback`;
}

function useAppVersion(): string {
  const [version, setVersion] = useState("1.0");
  useEffect(() => {
    let live = true;
    shellUpdater.version().then(
      (answer) => {
        if (live && typeof answer === "string" && answer !== "") setVersion(answer);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return version;
}

function useAboutUpdate(): [AboutUpdateView, () => void] {
  const [view, setView] = useState<AboutUpdateView>(INITIAL_UPDATE_VIEW);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      // The download goes on in the shell; this card just stops following it.
      live.current = false;
    };
  }, []);
  const check = useCallback(() => {
    void runUpdateCheck(shellUpdater, (change) => {
      if (live.current) setView((current) => ({ ...current, ...change }));
    });
  }, []);
  return [view, check];
}

function UpdateStatus({ view, check }: { view: AboutUpdateView; check(): void }) {
  switch (view.state) {
    case "idle":
      return (
        <div>
          <button type="button" className={ACCENT_BUTTON} onClick={check}>
            <Download size={12} aria-hidden="true" />
            Check for Updates
          </button>
        </div>
      );
    case "checking":
      return <span className="animate-pulse font-mono text-[11px] text-muted">Checking for updates…</span>;
    case "downloading":
      return (
        <>
          <span className="font-mono text-[11px] text-green">{`Downloading v${view.version}… ${view.percent}%`}</span>
          <div className="h-1.5 overflow-hidden rounded-full bg-card" role="progressbar" aria-valuenow={view.percent}>
            <div className="h-full rounded-full bg-green transition-[width] duration-300" style={{ width: `${view.percent}%` }} />
          </div>
        </>
      );
    case "ready":
      return (
        <>
          <span className="font-mono text-[11px] text-green">{`v${view.version} ready to install`}</span>
          <div>
            <button
              type="button"
              className="rounded bg-green px-3 py-1.5 font-mono text-[11px] font-bold text-black hover:bg-green/90"
              onClick={() => void shellUpdater.relaunch().catch(() => {})}
            >
              Restart Now
            </button>
          </div>
        </>
      );
    case "up-to-date":
      return <span className="font-mono text-[11px] text-muted">✓ You're on the latest version</span>;
    case "error":
      return (
        <>
          <span className="font-mono text-[10px] text-red">{view.error}</span>
          <div>
            <button type="button" className="font-mono text-[11px] text-muted hover:text-white" onClick={check}>
              Retry
            </button>
          </div>
        </>
      );
  }
}

/** Version, the update check with its own download flow, and a feedback link. */
export function AboutSettings() {
  const version = useAppVersion();
  const [view, check] = useAboutUpdate();
  return (
    <SettingsCard title="About" glyph={Info}>
      <SettingsField label="Version">
        <span className="font-mono text-[11px] text-white">{version}</span>
      </SettingsField>
      <SettingsField label="Updates">
        <div className="flex flex-col gap-2">
          <UpdateStatus view={view} check={check} />
        </div>
      </SettingsField>
      <div>
        {/* A new-window link, so the shell hands it to the system's mail program. */}
        <a className={NEUTRAL_BUTTON} href={feedbackLink()} target="_blank" rel="noreferrer">
          <ExternalLink size={12} aria-hidden="true" />
          Send Feedback
        </a>
      </div>
    </SettingsCard>
  );
}
