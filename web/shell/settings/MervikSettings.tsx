import { ExternalLink, Network } from "lucide-react";
import { DANGER_BUTTON, NEUTRAL_BUTTON } from "./buttonLooks";
import { SettingsCard } from "./SettingsCard";
import { SettingsField } from "./SettingsField";
import { SECTION_PREFERENCES as P } from "./settingsKeys";
import { ToggleRow } from "./ToggleRow";
import { usePreference } from "./usePreference";

/** The sibling product's integration; nothing behind it is connected yet, the switches are stored only. */
export function MervikSettings() {
  const [sharedVault, setSharedVault] = usePreference<boolean>(P.sharedVaultEnabled);
  const [autoImport, setAutoImport] = usePreference<boolean>(P.autoImportLanScan);
  return (
    <>
      <SettingsCard title="Integration" glyph={Network}>
        <SettingsField label="Status">
          <span className="flex items-center gap-2 font-mono text-[11px] text-muted">
            <span className="h-1.5 w-1.5 rounded-full bg-muted" aria-hidden="true" />
            MERVIK not detected
          </span>
        </SettingsField>
        <ToggleRow
          label="Shared vault"
          description="Share servers and credentials with MERVIK when both apps are signed in."
          value={sharedVault}
          onChange={setSharedVault}
        />
        <ToggleRow
          label="Auto-import LAN scan results"
          description="Add servers discovered by MERVIK's network scanner automatically."
          value={autoImport}
          onChange={setAutoImport}
        />
      </SettingsCard>
      <SettingsCard title="Actions" glyph={Network}>
        <div className="flex gap-2">
          <button
            type="button"
            className={DANGER_BUTTON}
            onClick={() => window.alert("Bridge data will be cleared when MervikBridgeService lands on Windows.")}
          >
            Clear Shared Data
          </button>
          <button type="button" className={NEUTRAL_BUTTON} onClick={() => window.open("mervik://", "_blank")}>
            <ExternalLink size={12} aria-hidden="true" />
            Open MERVIK
          </button>
        </div>
      </SettingsCard>
    </>
  );
}
