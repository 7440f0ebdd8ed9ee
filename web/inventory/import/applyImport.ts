// Adds the chosen servers to the inventory, putting each into the group its file named: an
// existing group of that name (any letter case), else one new top-level group per name.
import { saveToCloud } from "../../cloud/cloudWrites";
import { useAppStore } from "../../shell/store";
import type { Server, ServerGroup } from "../records";
import { IMPORTED_COLOUR } from "./importResult";

export interface ImportOutcome {
  imported: number;
  /** Servers whose cloud write failed while signed in; they wait as pending writes. */
  notInCloud: number;
}

export async function applyImport(chosen: readonly Server[]): Promise<ImportOutcome> {
  const store = useAppStore.getState();
  const base = store.servers.length;
  const signedIn = store.isAuthenticated;

  const groupIds = new Map<string, string>();
  const made: ServerGroup[] = [];
  for (const server of chosen) {
    const name = (server.group ?? "").trim();
    const key = name.toLowerCase();
    if (name === "" || groupIds.has(key)) continue;
    const existing = store.groups.find((group) => group.name.toLowerCase() === key);
    if (existing) {
      groupIds.set(key, existing.id);
      continue;
    }
    const group: ServerGroup = { id: crypto.randomUUID(), name, colour: IMPORTED_COLOUR, orderIndex: store.groups.length + made.length };
    made.push(group);
    groupIds.set(key, group.id);
  }
  if (made.length > 0) {
    useAppStore.getState().setGroups([...useAppStore.getState().groups, ...made]);
    for (const group of made) void saveToCloud({ kind: "group", group }, "Failed to sync imported group:");
  }

  let notInCloud = 0;
  for (const [index, server] of chosen.entries()) {
    const { group: legacy, groupId: _ignored, ...rest } = server;
    const groupId = groupIds.get((legacy ?? "").trim().toLowerCase());
    const record: Server = { ...rest, orderIndex: base + index, ...(groupId !== undefined ? { groupId } : {}) };
    useAppStore.getState().addServer(record);
    const landed = await saveToCloud({ kind: "server", server: record }, "Failed to sync imported server:");
    if (!landed && signedIn && useAppStore.getState().isAuthenticated) notInCloud++;
  }
  return { imported: chosen.length, notInCloud };
}
