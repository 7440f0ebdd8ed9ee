import { Cog } from "lucide-react";
import { NumberInput } from "./NumberInput";
import { SelectInput } from "./SelectInput";
import { SettingsCard } from "./SettingsCard";
import { SettingsField } from "./SettingsField";
import { SettingsSlider } from "./SettingsSlider";
import { GENERAL_PREFERENCES as P } from "./settingsKeys";
import { ToggleRow } from "./ToggleRow";
import { usePreference } from "./usePreference";

const TIMEOUT_OPTIONS = [
  { value: 10, label: "10 seconds" },
  { value: 30, label: "30 seconds" },
  { value: 60, label: "60 seconds" },
] as const;

/** Connection and system preferences; stored for this machine only. */
export function GeneralSettings() {
  const [defaultPort, setDefaultPort] = usePreference<number>(P.defaultPort);
  const [timeout, setConnectionTimeout] = usePreference<number>(P.connectionTimeout);
  const [keepalive, setKeepalive] = usePreference<number>(P.keepaliveInterval);
  const [autoReconnect, setAutoReconnect] = usePreference<boolean>(P.autoReconnect);
  const [retries, setRetries] = usePreference<number>(P.autoReconnectRetries);
  const [username, setUsername] = usePreference<string>(P.defaultUsername);
  const [launchAtLogin, setLaunchAtLogin] = usePreference<boolean>(P.launchAtLogin);
  const [showTrayIcon, setShowTrayIcon] = usePreference<boolean>(P.showTrayIcon);

  return (
    <>
      <SettingsCard title="Connection" glyph={Cog}>
        <SettingsField label="Default SSH Port">
          <NumberInput aria-label="Default SSH Port" value={defaultPort} onChange={setDefaultPort} min={1} max={65535} />
        </SettingsField>
        <SettingsField label="Connection Timeout">
          <SelectInput aria-label="Connection Timeout" value={timeout} onChange={setConnectionTimeout} options={TIMEOUT_OPTIONS} />
        </SettingsField>
        <SettingsSlider
          label={`Keepalive Interval — ${keepalive}s`}
          value={keepalive}
          onChange={setKeepalive}
          min={15}
          max={120}
          step={5}
        />
        <ToggleRow
          label="Auto-reconnect on disconnect"
          description="Re-establish dropped sessions automatically."
          value={autoReconnect}
          onChange={setAutoReconnect}
        />
        {autoReconnect && (
          <SettingsSlider label={`Retry attempts — ${retries}`} value={retries} onChange={setRetries} min={1} max={10} step={1} />
        )}
        <SettingsField label="Default Username" hint="Pre-fills the username when creating new servers.">
          <input
            type="text"
            className="form-input"
            aria-label="Default Username"
            placeholder="e.g. root"
            value={username}
            onChange={(event) => setUsername(event.target.value)}
          />
        </SettingsField>
      </SettingsCard>
      <SettingsCard title="System" glyph={Cog}>
        <ToggleRow
          label="Start at login"
          description="Launch Vintral automatically when Windows starts."
          value={launchAtLogin}
          onChange={setLaunchAtLogin}
        />
        <ToggleRow
          label="Show in system tray"
          description="Keep a tray icon for quick access while minimised."
          value={showTrayIcon}
          onChange={setShowTrayIcon}
        />
      </SettingsCard>
    </>
  );
}
