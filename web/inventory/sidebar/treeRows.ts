// The drawn tree as blocks: each group in view gives its header row, then its servers (when
// expanded) or the empty hint. Row indexes and positions follow from the blocks, so a toggle or a
// keystroke costs one step per group, and row records are made only for the rows in view.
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

export type HeaderRow = {
  kind: "header";
  key: string;
  sections: readonly SectionInfo[];
  node?: GroupNode;
  serverCount: number;
  collapsed: boolean;
  hasParent: boolean;
};

export type TreeRow =
  | HeaderRow
  | { kind: "server"; key: string; sections: readonly SectionInfo[]; server: Server }
  | { kind: "empty"; key: string; sections: readonly SectionInfo[] };

/** Row heights in pixels, fixed so positions are known without measuring. */
export const ROW_HEIGHT: Record<TreeRow["kind"], number> = { header: 28, server: 32, empty: 24 };

/** One section's own rows: its header, then its servers or the empty hint. */
export interface TreeBlock {
  /** Index of the header among all rows. */
  first: number;
  /** Top of the header, in pixels from the top of the first row. */
  top: number;
  header: HeaderRow;
  /** Servers drawn under the header: none while it is collapsed. */
  servers: readonly Server[];
  /** Whether the drop hint follows the header. */
  empty: boolean;
}

export interface TreeLayout {
  blocks: readonly TreeBlock[];
  /** Number of rows. */
  count: number;
  /** Height of all rows, in pixels. */
  height: number;
}

export interface LayoutOptions {
  isCollapsed: (key: string, hasParent: boolean) => boolean;
  showUngrouped: boolean;
}

export function layoutTree(tree: InventoryTree, { isCollapsed, showUngrouped }: LayoutOptions): TreeLayout {
  const blocks: TreeBlock[] = [];
  let count = 0;
  let height = 0;

  const addBlock = (header: HeaderRow, servers: readonly Server[], empty: boolean) => {
    blocks.push({ first: count, top: height, header, servers, empty });
    count += 1 + servers.length + (empty ? 1 : 0);
    height += ROW_HEIGHT.header + servers.length * ROW_HEIGHT.server + (empty ? ROW_HEIGHT.empty : 0);
  };

  const addGroup = (node: GroupNode, outer: readonly SectionInfo[]) => {
    const { group } = node;
    const hasParent = outer.length > 0;
    const sections = [...outer, { key: group.id, group, label: group.name, depth: outer.length }];
    const collapsed = isCollapsed(group.id, hasParent);
    const header: HeaderRow = { kind: "header", key: `g:${group.id}`, sections, node, serverCount: node.servers.length, collapsed, hasParent };
    if (collapsed) {
      addBlock(header, [], false);
      return;
    }
    addBlock(header, node.servers, node.servers.length === 0 && node.children.length === 0);
    for (const child of node.children) addGroup(child, sections);
  };

  for (const root of tree.roots) addGroup(root, []);
  if (showUngrouped) {
    const sections = [{ key: UNGROUPED_KEY, label: "Ungrouped", depth: 0 }];
    const collapsed = isCollapsed(UNGROUPED_KEY, false);
    const header: HeaderRow = { kind: "header", key: `g:${UNGROUPED_KEY}`, sections, serverCount: tree.ungrouped.length, collapsed, hasParent: false };
    addBlock(header, collapsed ? [] : tree.ungrouped, false);
  }
  return { blocks, count, height };
}

/** The last block whose `field` is at most `value` (the first block when none is). */
function lastBlockAtMost(blocks: readonly TreeBlock[], field: "first" | "top", value: number): TreeBlock {
  let low = 0;
  let high = blocks.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (blocks[middle]![field] <= value) low = middle;
    else high = middle - 1;
  }
  return blocks[low]!;
}

/** The row at `index` (0 to count - 1). */
export function rowAt(layout: TreeLayout, index: number): TreeRow {
  const block = lastBlockAtMost(layout.blocks, "first", index);
  const position = index - block.first;
  const { sections } = block.header;
  if (position === 0) return block.header;
  if (position <= block.servers.length) {
    const server = block.servers[position - 1]!;
    return { kind: "server", key: `s:${server.id}`, sections, server };
  }
  return { kind: "empty", key: `e:${sections[sections.length - 1]!.key}`, sections };
}

/** Top of the row at `index`, in pixels. */
export function rowTop(layout: TreeLayout, index: number): number {
  const block = lastBlockAtMost(layout.blocks, "first", index);
  const position = index - block.first;
  return position === 0 ? block.top : block.top + ROW_HEIGHT.header + (position - 1) * ROW_HEIGHT.server;
}

/** Index of the row covering `offset` pixels: the first row above the top, the last below the end; -1 without rows. */
export function rowIndexAt(layout: TreeLayout, offset: number): number {
  if (layout.count === 0) return -1;
  const block = lastBlockAtMost(layout.blocks, "top", offset);
  const inside = offset - block.top - ROW_HEIGHT.header;
  if (inside < 0) return block.first;
  if (block.empty) return block.first + 1;
  if (block.servers.length === 0) return block.first;
  return block.first + 1 + Math.min(Math.floor(inside / ROW_HEIGHT.server), block.servers.length - 1);
}

/** First and last row (inclusive; last -1 without rows) covering `height` pixels from `top`, with `margin` rows either side. */
export function rowsInView(layout: TreeLayout, top: number, height: number, margin: number): { first: number; last: number } {
  if (layout.count === 0) return { first: 0, last: -1 };
  return {
    first: Math.max(0, rowIndexAt(layout, top) - margin),
    last: Math.min(layout.count - 1, rowIndexAt(layout, top + height) + margin),
  };
}

/** Nested output of a slice: a section holding rows and inner sections, or one row. */
export type SliceNode = { section: SectionInfo; children: SliceNode[] } | { row: TreeRow };

/** The rows from `start` to `end` (inclusive) inside the sections that hold them. */
export function nestSlice(layout: TreeLayout, start: number, end: number): SliceNode[] {
  const top: SliceNode[] = [];
  const open: { section: SectionInfo; children: SliceNode[] }[] = [];
  for (let i = Math.max(0, start); i <= end && i < layout.count; i++) {
    const row = rowAt(layout, i);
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
