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

/**
 * Finds groups by id (without letter case) and by exact name in constant time. Built once per tree
 * build, so placing thousands of servers costs one map look-up each rather than a scan of the groups.
 */
export interface GroupLookup {
  byId: Map<string, ServerGroup>;
  byName: Map<string, ServerGroup>;
}

export function makeGroupLookup(groups: readonly ServerGroup[]): GroupLookup {
  const byId = new Map<string, ServerGroup>();
  const byName = new Map<string, ServerGroup>();
  for (const group of groups) {
    const id = group.id.toLowerCase();
    // The first group wins, as a scan from the start would find it.
    if (!byId.has(id)) byId.set(id, group);
    if (!byName.has(group.name)) byName.set(group.name, group);
  }
  return { byId, byName };
}

function lookUpId(lookup: GroupLookup, id: string | null | undefined): ServerGroup | undefined {
  return id === undefined || id === null ? undefined : lookup.byId.get(id.toLowerCase());
}

/** The group that holds a server: its `groupId`, else the first group named by its legacy `group`. */
export function groupOfServer(server: Server, lookup: GroupLookup): ServerGroup | undefined {
  const id = server.groupId ?? (server.group === undefined || server.group === null ? undefined : lookup.byName.get(server.group)?.id);
  return lookUpId(lookup, id);
}

export function serverGroup(server: Server, groups: readonly ServerGroup[]): ServerGroup | undefined {
  return groupOfServer(server, makeGroupLookup(groups));
}

/** The parent a group is drawn under: none for a missing, dangling or self reference. */
export function parentGroup(group: ServerGroup, groups: readonly ServerGroup[]): ServerGroup | undefined {
  return parentIn(group, makeGroupLookup(groups));
}

function parentIn(group: ServerGroup, lookup: GroupLookup): ServerGroup | undefined {
  const parent = lookUpId(lookup, group.parentId);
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
function effectiveParents(groups: readonly ServerGroup[], lookup = makeGroupLookup(groups)): Map<ServerGroup, ServerGroup | undefined> {
  const parents = new Map(groups.map((group) => [group, parentIn(group, lookup)] as const));
  const settled = new Set<ServerGroup>();
  for (const start of groups) {
    const path: ServerGroup[] = [];
    const onPath = new Set<ServerGroup>();
    let current: ServerGroup | undefined = start;
    while (current && !settled.has(current) && !onPath.has(current)) {
      path.push(current);
      onPath.add(current);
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

/**
 * Everything about the tree that does not depend on the search: each server placed in its group
 * and sorted, the groups' drawing parents, and each server's text to search in. Made once per
 * change of the lists, so a keystroke in the search only filters.
 */
export interface PlacedInventory {
  sortedGroups: ServerGroup[];
  parents: Map<ServerGroup, ServerGroup | undefined>;
  /** Servers of each group, and of none (key null), by order index. */
  members: Map<ServerGroup | null, Server[]>;
  /** What a search looks in, for each entry of `members`. */
  searchTexts: Map<ServerGroup | null, SearchText>;
}

/**
 * The lower-cased names and hosts of a group's servers in one text, one server per line, so a
 * search is one native scan per group rather than one call per server.
 */
export interface SearchText {
  text: string;
  /** Where each server's part of `text` ends (exclusive). */
  ends: number[];
}

function searchTextOf(servers: readonly Server[]): SearchText {
  const parts: string[] = [];
  const ends: number[] = [];
  let length = 0;
  for (const server of servers) {
    // A NUL between the two keeps a typed search from matching across them.
    const part = `${server.name.toLowerCase()}\u0000${server.host.toLowerCase()}`;
    length += (parts.length > 0 ? 1 : 0) + part.length;
    parts.push(part);
    ends.push(length);
  }
  return { text: parts.join("\n"), ends };
}

/** The servers whose own part of the text holds `needle` (never a match across two parts). */
function matching(servers: readonly Server[], { text, ends }: SearchText, needle: string): Server[] {
  const kept: Server[] = [];
  let index = 0;
  let from = 0;
  for (;;) {
    const at = text.indexOf(needle, from);
    if (at < 0) return kept;
    while (ends[index]! < at) index++;
    if (at + needle.length <= ends[index]!) {
      kept.push(servers[index]!);
      index++;
      if (index === servers.length) return kept;
      from = ends[index - 1]! + 1;
    } else {
      from = at + 1;
    }
  }
}

export function placeServers(servers: readonly Server[], groups: readonly ServerGroup[]): PlacedInventory {
  const sortedGroups = byOrderIndex(groups);
  // Sorted first, so that among groups sharing a name or an id the first in drawing order is found.
  const lookup = makeGroupLookup(sortedGroups);
  const parents = effectiveParents(sortedGroups, lookup);
  const members = new Map<ServerGroup | null, Server[]>([[null, []]]);
  for (const group of sortedGroups) members.set(group, []);
  for (const server of byOrderIndex(servers)) members.get(groupOfServer(server, lookup) ?? null)!.push(server);
  const searchTexts = new Map<ServerGroup | null, SearchText>();
  for (const [group, list] of members) searchTexts.set(group, searchTextOf(list));
  return { sortedGroups, parents, members, searchTexts };
}

export function treeOf(placed: PlacedInventory, search: string): InventoryTree {
  const needle = search.toLowerCase();
  const visible = (group: ServerGroup | null): Server[] => {
    const list = placed.members.get(group)!;
    return needle === "" || list.length === 0 ? list : matching(list, placed.searchTexts.get(group)!, needle);
  };
  const nodes = new Map<ServerGroup, GroupNode>(
    placed.sortedGroups.map((group) => [group, { group, servers: visible(group), children: [] }] as const),
  );
  const roots: GroupNode[] = [];
  for (const group of placed.sortedGroups) {
    const node = nodes.get(group)!;
    const parent = placed.parents.get(group);
    if (parent) nodes.get(parent)!.children.push(node);
    else roots.push(node);
  }
  return { roots, ungrouped: visible(null) };
}

export function buildTree(servers: readonly Server[], groups: readonly ServerGroup[], search: string): InventoryTree {
  return treeOf(placeServers(servers, groups), search);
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
