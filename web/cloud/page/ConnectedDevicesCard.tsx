import { Laptop, Monitor, Smartphone, Tablet, X, type LucideIcon } from "lucide-react";
import type { Device } from "../../inventory/records";
import { useAppStore } from "../../shell/store";
import { deleteDevice } from "../devices";
import { formatRelativeTime } from "../formatRelativeTime";

export function deviceIcon(type: string): LucideIcon {
  if (type === "mac" || type === "linux") return Laptop;
  if (type === "iphone") return Smartphone;
  if (type === "ipad") return Tablet;
  return Monitor;
}

/** Shown while the store holds no device rows: this installation. */
function placeholderDevice(): Device {
  return { id: "self", name: "This PC", type: "windows", lastActive: new Date(), hasActiveSessions: true, isCurrent: true };
}

function DeviceRow({ device, last, onRemove }: { device: Device; last: boolean; onRemove: () => void }) {
  const Icon = deviceIcon(device.type);
  return (
    <div
      className={`flex items-center gap-3 py-2 ${last ? "" : "border-b border-vintral-border/50"}`}
      data-testid="device-row"
    >
      <Icon size={14} className={device.hasActiveSessions ? "text-vintral-green" : "text-vintral-muted"} />
      <div className="min-w-0 flex-1">
        <div className="truncate text-[12px] text-white">{device.name}</div>
        <div className="text-[10px] text-vintral-faint">
          {device.isCurrent ? "Active now" : formatRelativeTime(device.lastActive)}
        </div>
      </div>
      {device.hasActiveSessions && !device.isCurrent && (
        <span className="rounded-full bg-vintral-green-dim px-2 py-0.5 text-[9px] text-vintral-green">Active</span>
      )}
      {device.isCurrent ? (
        <span className="rounded border border-vintral-amber/30 bg-vintral-amber/15 px-1.5 py-0.5 text-[8px] tracking-widest text-vintral-amber uppercase">
          This Device
        </span>
      ) : (
        <button
          type="button"
          title="Remove device"
          onClick={onRemove}
          className="p-1 text-vintral-faint hover:text-vintral-red"
        >
          <X size={12} />
        </button>
      )}
    </div>
  );
}

export function ConnectedDevicesCard() {
  const devices = useAppStore((state) => state.connectedDevices);

  const remove = (id: string) => {
    const store = useAppStore.getState();
    store.setConnectedDevices(store.connectedDevices.filter((d) => d.id !== id));
    deleteDevice(id).catch((error: unknown) => console.error("Failed to remove device:", error));
  };

  return (
    <div className="card p-5">
      <div className="mb-2 text-[9px] tracking-widest text-vintral-faint uppercase">Connected Devices</div>
      {devices.length === 0 ? (
        <>
          <DeviceRow device={placeholderDevice()} last onRemove={() => {}} />
          <div className="mt-2 text-[10px] text-vintral-faint">Sign in on other devices to sync.</div>
        </>
      ) : (
        devices.map((device, index) => (
          <DeviceRow key={device.id} device={device} last={index === devices.length - 1} onRemove={() => remove(device.id)} />
        ))
      )}
    </div>
  );
}
