// The signed-in user's `server_groups` rows. No screen deletes groups.
import type { ServerGroup } from "../inventory/records";
import { cloudClient } from "./client";
import { groupFromRow, groupToRow, type ServerGroupRow } from "./rows";
import { withStatus } from "./requestError";
import { requireUserId } from "./session";

/** The user's groups in ascending `orderIndex`. Without a session it fails rather than answer "none". */
export async function fetchGroups(): Promise<ServerGroup[]> {
  const userId = await requireUserId();
  const { data, error } = await cloudClient
    .from("server_groups")
    .select("*")
    .eq("user_id", userId)
    .order("order_index", { ascending: true });
  if (error) throw error;
  return (data as ServerGroupRow[]).map(groupFromRow);
}

export async function upsertGroup(group: ServerGroup): Promise<void> {
  const userId = await requireUserId();
  const { error, status } = await cloudClient.from("server_groups").upsert(groupToRow(group, userId));
  if (error) throw withStatus(error, status);
}
