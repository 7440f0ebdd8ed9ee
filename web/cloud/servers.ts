// The signed-in user's `servers` rows.
import type { Server } from "../inventory/records";
import { cloudClient } from "./client";
import { serverFromRow, serverToRow, type ServerRow } from "./rows";
import { withStatus } from "./requestError";
import { requireUserId } from "./session";

/** The user's servers in ascending `orderIndex`. Without a session it fails rather than answer "none". */
export async function fetchServers(): Promise<Server[]> {
  const userId = await requireUserId();
  const { data, error } = await cloudClient
    .from("servers")
    .select("*")
    .eq("user_id", userId)
    .order("order_index", { ascending: true });
  if (error) throw error;
  return (data as ServerRow[]).map(serverFromRow);
}

export async function upsertServer(server: Server): Promise<void> {
  const userId = await requireUserId();
  const { error, status } = await cloudClient.from("servers").upsert(serverToRow(server, userId));
  if (error) throw withStatus(error, status);
}

export async function deleteServer(serverId: string): Promise<void> {
  const userId = await requireUserId();
  const { error, status } = await cloudClient.from("servers").delete().eq("id", serverId).eq("user_id", userId);
  if (error) throw withStatus(error, status);
}
