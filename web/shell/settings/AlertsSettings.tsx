import { Bell, Shield } from "lucide-react";
import type { ServerStatus } from "../../inventory/records";
import { useAppStore } from "../store";
import { useLocalStorage } from "../useLocalStorage";
import { SelectInput } from "./SelectInput";
import { SettingsCard } from "./SettingsCard";
import { SettingsField } from "./SettingsField";
import { SECTION_PREFERENCES as P, watchKey } from "./settingsKeys";
import { ToggleRow } from "./ToggleRow";
import { usePreference } from "./usePreference";

const STYLE_OPTIONS = [
  { value: "banner", label: "Banner" },
  { value: "alert", label: "Alert" },
  { value: "none", label: "None" },
] as const;

/** The 24 hours as "00:00" to "23:00", valued by the hour number. */
export const HOUR_OPTIONS = Array.from({ length: 24 }, (_, hour) => ({ value: hour, label: `${String(hour).padStart(2, "0")}:00` }));

function dotClass(status: ServerStatus | undefined): string {
  if (status === "online") return "bg-green";
  if (status === "warning") return "bg-amber";
  return "bg-muted";
}

/** One server's watch switch, its label a status dot and the server's name. */
export function WatchedServerRow({ serverId, name, status }: { serverId: string; name: string; status?: ServerStatus }) {
  const [watched, setWatched] = useLocalStorage<boolean>(watchKey(serverId), false);
  return (
    <ToggleRow
      name={name}
      label={
        <>
          <span data-testid="watch-dot" className={`h-1.5 w-1.5 shrink-0 rounded-full ${dotClass(status)}`} aria-hidden="true" />
          {name}
        </>
      }
      value={watched}
      onChange={setWatched}
    />
  );
}

/** Alert preferences, stored only: nothing raises notifications yet. */
export function AlertsSettings() {
  const servers = useAppStore((state) => state.servers);
  const [serviceAlerts, setServiceAlerts] = usePreference<boolean>(P.serviceAlerts);
  const [style, setStyle] = usePreference<string>(P.notificationStyle);
  const [dndStart, setDndStart] = usePreference<number>(P.dndStart);
  const [dndEnd, setDndEnd] = usePreference<number>(P.dndEnd);
  return (
    <>
      <SettingsCard title="Alerts" glyph={Bell}>
        <ToggleRow
          label="Service monitoring alerts"
          description="Notify when watched servers go offline or recover."
          value={serviceAlerts}
          onChange={setServiceAlerts}
        />
        <SettingsField label="Notification Style">
          <SelectInput aria-label="Notification Style" value={style} onChange={setStyle} options={STYLE_OPTIONS} />
        </SettingsField>
      </SettingsCard>
      <SettingsCard title="Watched Servers" glyph={Bell}>
        {servers.length === 0 ? (
          <span className="font-mono text-[11px] text-muted">No servers configured</span>
        ) : (
          <div className="flex flex-col gap-1">
            {servers.map((server) => (
              <WatchedServerRow key={server.id} serverId={server.id} name={server.name} status={server.status} />
            ))}
          </div>
        )}
      </SettingsCard>
      <SettingsCard title="Do Not Disturb" glyph={Shield}>
        <div className="flex items-center gap-3">
          <span className="font-mono text-[11px] text-white">Quiet hours:</span>
          <SelectInput aria-label="Quiet hours start" compact value={dndStart} onChange={setDndStart} options={HOUR_OPTIONS} />
          <span className="font-mono text-[11px] text-muted">to</span>
          <SelectInput aria-label="Quiet hours end" compact value={dndEnd} onChange={setDndEnd} options={HOUR_OPTIONS} />
        </div>
      </SettingsCard>
    </>
  );
}
