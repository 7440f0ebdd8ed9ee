// The sidebar's tree of nested groups, built from the flat lists on every render.
// Group ids are compared without regard to letter case everywhere a reference is followed.
import type { Server, ServerGroup } from "../records";

export function sameId(a: string | null | undefined, b: string | null | undefined): boolean {
  if (a === undefined || a === null || b === undefined || b === null) return (a ?? null) === (b ?? null);
  return a.toLowerCase() === b.toLowerCase();
}

export function findGroup(groups: readonly ServerGroup[], id: string | null | undefined): ServerGroup | undefined {
  if (id === undefined || id === null) return undefined;
  return groups.find((group) => sameId(group.id, id));
}

/** The group that holds a server: its `groupId`, else the first group named by its legacy `group`. */
export function serverGroup(server: Server, groups: readonly ServerGroup[]): ServerGroup | undefined {
  const id = server.groupId ?? groups.find((group) => group.name === server.group)?.id;
  return findGroup(groups, id);
}

/** The parent a group is drawn under: none for a missing, dangling or self reference. */
export function parentGroup(group: ServerGroup, groups: readonly ServerGroup[]): ServerGroup | undefined {
  const parent = findGroup(groups, group.parentId);
  return parent && parent !== group ? parent : undefined;
}

export interface GroupNode {
  group: ServerGroup;
  servers: Server[];
  children: GroupNode[];
}

export interface InventoryTree {
  roots: GroupNode[];
  ungrouped: Server[];
}

const byOrderIndex = <T extends { orderIndex: number }>(list: readonly T[]): T[] =>
  [...list].sort((a, b) => a.orderIndex - b.orderIndex);

export function matchesSearch(server: Server, search: string): boolean {
  if (search === "") return true;
  const needle = search.toLowerCase();
  return server.name.toLowerCase().includes(needle) || server.host.toLowerCase().includes(needle);
}

/**
 * Effective parent of every group. Groups whose parent chain runs in a circle are drawn at the top
 * level, so neither they nor their servers vanish; groups hanging off such a circle stay under it.
 */
function effectiveParents(groups: readonly ServerGroup[]): Map<ServerGroup, ServerGroup | undefined> {
  const parents = new Map(groups.map((group) => [group, parentGroup(group, groups)] as const));
  const settled = new Set<ServerGroup>();
  for (const start of groups) {
    const path: ServerGroup[] = [];
    let current: ServerGroup | undefined = start;
    while (current && !settled.has(current) && !path.includes(current)) {
      path.push(current);
      current = parents.get(current);
    }
    if (current && !settled.has(current)) {
      // `current` is on the path again: everything from it on forms the circle.
      for (const member of path.slice(path.indexOf(current))) parents.set(member, undefined);
    }
    for (const member of path) settled.add(member);
  }
  return parents;
}

/**
 * Whether the group is drawn at the top level: no parent, a parent that does not exist (or is the
 * group itself), or a parent chain that runs in a circle. Such a group behaves as a top-level one.
 */
export function isDrawnAtTop(group: ServerGroup, groups: readonly ServerGroup[]): boolean {
  return effectiveParents(groups).get(group) === undefined;
}

export function buildTree(servers: readonly Server[], groups: readonly ServerGroup[], search: string): InventoryTree {
  const visible = byOrderIndex(servers.filter((server) => matchesSearch(server, search)));
  const sortedGroups = byOrderIndex(groups);
  const parents = effectiveParents(sortedGroups);

  const nodes = new Map<ServerGroup, GroupNode>(
    sortedGroups.map((group) => [group, { group, servers: [], children: [] }] as const),
  );
  const ungrouped: Server[] = [];
  for (const server of visible) {
    const group = serverGroup(server, sortedGroups);
    const node = group && nodes.get(group);
    if (node) node.servers.push(server);
    else ungrouped.push(server);
  }

  const roots: GroupNode[] = [];
  for (const group of sortedGroups) {
    const node = nodes.get(group)!;
    const parent = parents.get(group);
    if (parent) nodes.get(parent)!.children.push(node);
    else roots.push(node);
  }
  return { roots, ungrouped };
}

/** Whether group `a` lies somewhere below group `b`. A parent chain that loops answers false. */
export function isGroupInside(a: string, b: string, groups: readonly ServerGroup[]): boolean {
  const visited = new Set<ServerGroup>();
  let current = findGroup(groups, a);
  while (current?.parentId !== undefined && current.parentId !== null) {
    if (visited.has(current)) return false;
    visited.add(current);
    if (sameId(current.parentId, b)) return true;
    current = findGroup(groups, current.parentId);
  }
  return false;
}

/** Where a group can be moved from its menu: not itself, nothing inside it, not its current parent. */
export function moveTargets(group: ServerGroup, groups: readonly ServerGroup[]): ServerGroup[] {
  const parent = findGroup(groups, group.parentId);
  return groups
    .filter((candidate) => !sameId(candidate.id, group.id))
    .filter((candidate) => !isGroupInside(candidate.id, group.id, groups))
    .filter((candidate) => candidate !== parent)
    .sort((a, b) => a.name.localeCompare(b.name));
}
