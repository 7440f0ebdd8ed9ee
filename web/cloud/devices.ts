// This installation's device registration and the user's list of devices.
import type { Device } from "../inventory/records";
import { cloudClient } from "./client";
import { deviceFromRow, type DeviceRow } from "./rows";
import { getCloudSession, requireUserId } from "./session";

/** Local storage key of this installation's device id (raw text, not JSON), made once and kept. */
export const DEVICE_ID_KEY = "vintral.device.id";

export function storedDeviceId(): string | null {
  return localStorage.getItem(DEVICE_ID_KEY) || null;
}

function ensureDeviceId(): string {
  const existing = storedDeviceId();
  if (existing) return existing;
  const id = crypto.randomUUID();
  localStorage.setItem(DEVICE_ID_KEY, id);
  return id;
}

export function deviceName(userAgent: string): string {
  return userAgent.includes("Windows") ? "Windows PC" : "Desktop";
}

/** Records this installation as active now. Signed out it does nothing; failures only warn. */
export async function registerDevice(): Promise<void> {
  const session = await getCloudSession();
  if (!session) return;
  const { error } = await cloudClient.from("devices").upsert({
    id: ensureDeviceId(),
    user_id: session.user.id,
    name: deviceName(navigator.userAgent),
    type: "windows",
    last_active: new Date().toISOString(),
    has_active_sessions: false,
  });
  if (error) console.warn("Device registration failed:", error);
}

/** The user's devices, most recently active first. */
export async function fetchDevices(): Promise<Device[]> {
  const userId = await requireUserId();
  const { data, error } = await cloudClient
    .from("devices")
    .select("*")
    .eq("user_id", userId)
    .order("last_active", { ascending: false });
  if (error) throw error;
  const currentId = storedDeviceId();
  const now = new Date();
  return (data as DeviceRow[]).map((row) => deviceFromRow(row, currentId, now));
}

export async function deleteDevice(deviceId: string): Promise<void> {
  const userId = await requireUserId();
  const { error } = await cloudClient.from("devices").delete().eq("id", deviceId).eq("user_id", userId);
  if (error) throw error;
}
