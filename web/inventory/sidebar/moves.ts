// Moving servers between groups and groups between parents. The store changes first; the cloud
// write follows and never rolls it back.
import { saveToCloud } from "../../cloud/cloudWrites";
import { useAppStore } from "../../shell/store";
import type { Server, ServerGroup } from "../records";
import { findGroup, isGroupInside, sameId, serverGroup } from "./tree";

/** Puts a server into a group, or into none. A server already there is left alone. */
export function handleDropOnGroup(serverId: string, groupId: string | null): void {
  const { servers, groups, updateServer } = useAppStore.getState();
  const server = servers.find((candidate) => candidate.id === serverId);
  if (!server) return;
  if (sameId(serverGroup(server, groups)?.id ?? null, groupId)) return;

  const { groupId: _previous, group: _legacy, ...rest } = server;
  const moved: Server = { ...rest, updatedAt: new Date().toISOString() };
  if (groupId !== null) moved.groupId = groupId;
  updateServer(moved);
  void saveToCloud({ kind: "server", server: moved }, "Failed to sync group change to cloud:");
}

/** Gives a group a new parent, or makes it top level. Impossible moves are silently refused. */
export function moveGroup(groupId: string, newParentId: string | null): void {
  const { groups, setGroups } = useAppStore.getState();
  if (newParentId !== null && sameId(newParentId, groupId)) return;
  const group = findGroup(groups, groupId);
  if (!group) return;
  if (sameId(group.parentId ?? null, newParentId)) return;
  if (newParentId !== null && isGroupInside(newParentId, group.id, groups)) return;

  const { parentId: _previous, ...rest } = group;
  const moved: ServerGroup = newParentId === null ? rest : { ...rest, parentId: newParentId };
  setGroups(groups.map((candidate) => (candidate === group ? moved : candidate)));
  void saveToCloud({ kind: "group", group: moved }, "Failed to sync group move to cloud:");
}
