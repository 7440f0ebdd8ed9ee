import { Cloud } from "lucide-react";
import { failureText } from "../../cloud/accountAuth";
import { signOutThisInstallation } from "../../cloud/accountActions";
import { useAppStore } from "../store";
import { DANGER_BUTTON } from "./buttonLooks";
import { SelectInput } from "./SelectInput";
import { SettingsCard } from "./SettingsCard";
import { SettingsField } from "./SettingsField";
import { SECTION_PREFERENCES as P } from "./settingsKeys";
import { usePreference } from "./usePreference";

const FREQUENCY_OPTIONS = [
  { value: "realtime", label: "Realtime" },
  { value: "5min", label: "Every 5 minutes" },
  { value: "manual", label: "Manual only" },
] as const;

const CONFLICT_OPTIONS = [
  { value: "latest", label: "Latest wins" },
  { value: "ask", label: "Ask me" },
] as const;

/** Signs this installation out after asking, as the Cloud page does; a failure keeps the session and says so. */
export async function signOutFromSettings(): Promise<void> {
  const confirmed = await Promise.resolve(window.confirm("Sign out of Vintral Cloud?") as boolean | Promise<boolean>);
  if (!confirmed) return;
  try {
    await signOutThisInstallation();
  } catch (error) {
    window.alert(`Sign out failed: ${failureText(error, "unknown error")}`);
  }
}

function AccountCard() {
  const isAuthenticated = useAppStore((state) => state.isAuthenticated);
  const userEmail = useAppStore((state) => state.userEmail);
  return (
    <SettingsCard title="Account" glyph={Cloud}>
      <SettingsField label="Email">
        <span className="font-mono text-[11px] text-white">{isAuthenticated ? (userEmail ?? "—") : "Not signed in"}</span>
      </SettingsField>
      {isAuthenticated && (
        <div>
          <button type="button" className={DANGER_BUTTON} onClick={() => void signOutFromSettings()}>
            Sign Out
          </button>
        </div>
      )}
    </SettingsCard>
  );
}

function SyncCard() {
  const [frequency, setFrequency] = usePreference<string>(P.syncFrequency);
  const [conflicts, setConflicts] = usePreference<string>(P.conflictResolution);
  return (
    <SettingsCard title="Sync" glyph={Cloud}>
      <SettingsField label="Sync Frequency">
        <SelectInput aria-label="Sync Frequency" value={frequency} onChange={setFrequency} options={FREQUENCY_OPTIONS} />
      </SettingsField>
      <SettingsField label="Conflict Resolution">
        <SelectInput aria-label="Conflict Resolution" value={conflicts} onChange={setConflicts} options={CONFLICT_OPTIONS} />
      </SettingsField>
    </SettingsCard>
  );
}

/** The cloud account and the sync preferences (stored only). */
export function SyncSettings() {
  return (
    <>
      <AccountCard />
      <SyncCard />
    </>
  );
}
