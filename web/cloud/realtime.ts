// Change notifications for the user's servers and groups.
import type { RealtimeChannel } from "@supabase/supabase-js";
import { cloudClient } from "./client";

export const INVENTORY_CHANNEL = "vintral-realtime";

/**
 * Opens the realtime channel and calls `onChange` after every committed insert, update or delete
 * of the user's `servers` or `server_groups` rows. Close it with `cloudClient.removeChannel`.
 */
export function subscribeInventoryChanges(onChange: () => void): RealtimeChannel {
  return cloudClient
    .channel(INVENTORY_CHANNEL)
    .on("postgres_changes", { event: "*", schema: "public", table: "servers" }, () => onChange())
    .on("postgres_changes", { event: "*", schema: "public", table: "server_groups" }, () => onChange())
    .subscribe();
}
