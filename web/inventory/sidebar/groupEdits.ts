// Creating, renaming and recolouring groups, and deleting servers, from the sidebar.
import { saveToCloud } from "../../cloud/cloudWrites";
import { invoke } from "../../shell/bridge";
import { useAppStore } from "../../shell/store";
import type { Server, ServerGroup } from "../records";

export const GROUP_COLOURS = ["#00FF41", "#00C8FF", "#A78BFA", "#FFB800", "#FF3B5C", "#FF8A3D", "#00E5CC", "#9AA7B4"] as const;

export const NAME_REQUIRED = "Name is required";

export function duplicateNameError(name: string): string {
  return `A group called "${name}" already exists`;
}

/** The trimmed name, or the error to show. Names are unique without regard to letter case. */
export function validateGroupName(
  typed: string,
  groups: readonly ServerGroup[],
  renaming?: ServerGroup,
): { name: string } | { error: string } {
  const name = typed.trim();
  if (name === "") return { error: NAME_REQUIRED };
  const lower = name.toLowerCase();
  if (groups.some((group) => group !== renaming && group.name.toLowerCase() === lower)) {
    return { error: duplicateNameError(name) };
  }
  return { name };
}

/** Creates a top-level group; answers the error text when the name is refused. */
export function createGroup(typed: string): string | null {
  const { groups, setGroups } = useAppStore.getState();
  const checked = validateGroupName(typed, groups);
  if ("error" in checked) return checked.error;
  const group: ServerGroup = { id: crypto.randomUUID(), name: checked.name, colour: GROUP_COLOURS[0], orderIndex: groups.length };
  setGroups([...groups, group]);
  void saveToCloud({ kind: "group", group }, "Failed to sync new group to cloud:");
  return null;
}

/**
 * Renames a group; answers the error text when the name is refused. Servers that named the group
 * only by its old legacy name are tied to it by id first, so the rename does not orphan them.
 */
export function renameGroup(groupId: string, typed: string): string | null {
  const state = useAppStore.getState();
  const group = state.groups.find((candidate) => candidate.id === groupId);
  const checked = validateGroupName(typed, state.groups, group);
  if ("error" in checked) return checked.error;
  if (!group || group.name === checked.name) return null;

  for (const server of state.servers) {
    if (server.groupId !== undefined || server.group !== group.name) continue;
    const { group: _legacy, ...rest } = server;
    const tied: Server = { ...rest, groupId: group.id };
    useAppStore.getState().updateServer(tied);
    void saveToCloud({ kind: "server", server: tied }, null);
  }
  const renamed = { ...group, name: checked.name };
  const { groups, setGroups } = useAppStore.getState();
  setGroups(groups.map((candidate) => (candidate.id === group.id ? renamed : candidate)));
  void saveToCloud({ kind: "group", group: renamed }, "Failed to sync group rename to cloud:");
  return null;
}

export function recolourGroup(groupId: string, colour: string): void {
  const { groups, setGroups } = useAppStore.getState();
  const group = groups.find((candidate) => candidate.id === groupId);
  if (!group || group.colour === colour) return;
  const recoloured = { ...group, colour };
  setGroups(groups.map((candidate) => (candidate === group ? recoloured : candidate)));
  void saveToCloud({ kind: "group", group: recoloured }, "Failed to sync group colour to cloud:");
}

export function deleteConfirmation(server: Server): string {
  return `Delete server "${server.name}"? This cannot be undone.`;
}

/**
 * Asks, then removes the server from the store, its cloud row and, best effort, its stored password.
 * The shell's dialog plug-in may answer `confirm` with a promise.
 */
export async function deleteServerWithConfirmation(server: Server): Promise<void> {
  const confirmed = await Promise.resolve(window.confirm(deleteConfirmation(server)) as boolean | Promise<boolean>);
  if (!confirmed) return;
  useAppStore.getState().removeServer(server.id);
  void saveToCloud({ kind: "server-delete", id: server.id }, "Failed to delete server from cloud:");
  // Nothing to remove is the usual answer for key-based servers.
  invoke("keychain_delete", { service: `vintral.server.password.${server.id}`, key: server.id }).catch(() => {});
}
