// Change notifications for the user's servers and groups.
import type { RealtimeChannel, RealtimePostgresChangesPayload } from "@supabase/supabase-js";
import { cloudClient } from "./client";

export const INVENTORY_CHANNEL = "vintral-realtime";

export type InventoryTable = "servers" | "server_groups";

/**
 * One committed change as the feed reports it: inserts and updates carry the row's owner, deletions
 * only the row's id (the cloud sends them to every subscriber of the table, whoever owned the row).
 */
export type InventoryChange =
  | { type: "INSERT" | "UPDATE"; table: InventoryTable; userId?: string }
  | { type: "DELETE"; table: InventoryTable; id?: string };

type Row = Record<string, unknown>;

function text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

export function inventoryChangeFrom(table: InventoryTable, payload: RealtimePostgresChangesPayload<Row>): InventoryChange {
  if (payload.eventType === "DELETE") return { type: "DELETE", table, id: text(payload.old?.id) };
  const userId = text(payload.new?.user_id);
  return userId === undefined ? { type: payload.eventType, table } : { type: payload.eventType, table, userId };
}

/**
 * Opens the realtime channel and calls `onChange` after every committed insert, update or delete
 * of `servers` or `server_groups` rows, and without a change when the channel joins after failing
 * to (the cloud was unreachable, so changes made meanwhile were missed). Close it with
 * `cloudClient.removeChannel`.
 */
export function subscribeInventoryChanges(onChange: (change?: InventoryChange) => void): RealtimeChannel {
  let missed = false;
  return cloudClient
    .channel(INVENTORY_CHANNEL)
    .on<Row>("postgres_changes", { event: "*", schema: "public", table: "servers" }, (payload) =>
      onChange(inventoryChangeFrom("servers", payload)),
    )
    .on<Row>("postgres_changes", { event: "*", schema: "public", table: "server_groups" }, (payload) =>
      onChange(inventoryChangeFrom("server_groups", payload)),
    )
    .subscribe((status) => {
      if (status === "CHANNEL_ERROR" || status === "TIMED_OUT") missed = true;
      if (status !== "SUBSCRIBED" || !missed) return;
      missed = false;
      onChange();
    });
}
