// The drawn tree as one flat list of rows, so only the rows in view need to be in the page.
// Each row names the chain of sections (outermost first) it sits in; drawing a slice of rows
// rebuilds those sections around it, so sections, drop targets and highlights stay nested.
import type { Server, ServerGroup } from "../records";
import type { GroupNode, InventoryTree } from "./tree";

export const UNGROUPED_KEY = "__ungrouped__";

/** A group's section, or the Ungrouped section (no group). */
export interface SectionInfo {
  key: string;
  group?: ServerGroup;
  label: string;
  /** 0 at the top level. */
  depth: number;
}

export type TreeRow =
  | { kind: "header"; key: string; sections: readonly SectionInfo[]; node?: GroupNode; serverCount: number; collapsed: boolean; hasParent: boolean }
  | { kind: "server"; key: string; sections: readonly SectionInfo[]; server: Server }
  | { kind: "empty"; key: string; sections: readonly SectionInfo[] };

/** Row heights in pixels, fixed so positions are known without measuring. */
export const ROW_HEIGHT: Record<TreeRow["kind"], number> = { header: 28, server: 32, empty: 24 };

export interface FlattenOptions {
  isCollapsed: (key: string, hasParent: boolean) => boolean;
  showUngrouped: boolean;
}

export function flattenTree(tree: InventoryTree, { isCollapsed, showUngrouped }: FlattenOptions): TreeRow[] {
  const rows: TreeRow[] = [];

  const addServers = (servers: readonly Server[], sections: readonly SectionInfo[]) => {
    for (const server of servers) rows.push({ kind: "server", key: `s:${server.id}`, sections, server });
  };

  const addGroup = (node: GroupNode, outer: readonly SectionInfo[]) => {
    const { group } = node;
    const hasParent = outer.length > 0;
    const sections = [...outer, { key: group.id, group, label: group.name, depth: outer.length }];
    const collapsed = isCollapsed(group.id, hasParent);
    rows.push({ kind: "header", key: `g:${group.id}`, sections, node, serverCount: node.servers.length, collapsed, hasParent });
    if (collapsed) return;
    addServers(node.servers, sections);
    if (node.servers.length === 0 && node.children.length === 0) rows.push({ kind: "empty", key: `e:${group.id}`, sections });
    for (const child of node.children) addGroup(child, sections);
  };

  for (const root of tree.roots) addGroup(root, []);
  if (showUngrouped) {
    const sections = [{ key: UNGROUPED_KEY, label: "Ungrouped", depth: 0 }];
    const collapsed = isCollapsed(UNGROUPED_KEY, false);
    rows.push({ kind: "header", key: `g:${UNGROUPED_KEY}`, sections, serverCount: tree.ungrouped.length, collapsed, hasParent: false });
    if (!collapsed) addServers(tree.ungrouped, sections);
  }
  return rows;
}

/** Nested output of a slice: a section holding rows and inner sections, or one row. */
export type SliceNode = { section: SectionInfo; children: SliceNode[] } | { row: TreeRow };

/** The rows from `start` to `end` (inclusive) inside the sections that hold them. */
export function nestSlice(rows: readonly TreeRow[], start: number, end: number): SliceNode[] {
  const top: SliceNode[] = [];
  const open: { section: SectionInfo; children: SliceNode[] }[] = [];
  for (let i = start; i <= end && i < rows.length; i++) {
    const row = rows[i]!;
    let shared = 0;
    while (shared < open.length && shared < row.sections.length && open[shared]!.section.key === row.sections[shared]!.key) shared++;
    open.length = shared;
    for (let depth = shared; depth < row.sections.length; depth++) {
      const node = { section: row.sections[depth]!, children: [] as SliceNode[] };
      (depth === 0 ? top : open[depth - 1]!.children).push(node);
      open.push(node);
    }
    (open.length === 0 ? top : open[open.length - 1]!.children).push({ row });
  }
  return top;
}
