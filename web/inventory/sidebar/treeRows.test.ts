import { describe, expect, it } from "vitest";
import { makeGroup, makeServer } from "../../test/records";
import { buildTree } from "./tree";
import { layoutTree, nestSlice, ROW_HEIGHT, rowAt, rowIndexAt, rowsInView, rowTop, type SliceNode, type TreeLayout } from "./treeRows";

const groups = [
  makeGroup({ id: "top", name: "Top", orderIndex: 0 }),
  makeGroup({ id: "kid", name: "Kid", orderIndex: 1, parentId: "top" }),
  makeGroup({ id: "empty", name: "Empty", orderIndex: 2 }),
];
const servers = [
  makeServer({ id: "a", name: "a", groupId: "top", orderIndex: 0 }),
  makeServer({ id: "b", name: "b", groupId: "kid", orderIndex: 0 }),
  makeServer({ id: "c", name: "c", groupId: "kid", orderIndex: 1 }),
  makeServer({ id: "d", name: "d", orderIndex: 0 }),
];
const tree = buildTree(servers, groups, "");
const open = layoutTree(tree, { isCollapsed: () => false, showUngrouped: true });

const allRows = (layout: TreeLayout) => Array.from({ length: layout.count }, (_, i) => rowAt(layout, i));

/** A slice as text: sections in brackets, rows by key. */
function outline(nodes: SliceNode[]): string {
  return nodes.map((node) => ("row" in node ? node.row.key : `${node.section.label}[${outline(node.children)}]`)).join(" ");
}

describe("layoutTree", () => {
  it("lists headers, rows and empty hints in drawing order; collapsed sections hide their contents", () => {
    expect(allRows(open).map((row) => row.key)).toEqual(["g:top", "s:a", "g:kid", "s:b", "s:c", "g:empty", "e:empty", "g:__ungrouped__", "s:d"]);
    const defaults = layoutTree(tree, { isCollapsed: (key, hasParent) => (key === "__ungrouped__" ? true : hasParent), showUngrouped: true });
    expect(allRows(defaults).map((row) => row.key)).toEqual(["g:top", "s:a", "g:kid", "g:empty", "e:empty", "g:__ungrouped__"]);
    expect(allRows(defaults).find((row) => row.key === "g:kid")).toMatchObject({ collapsed: true, serverCount: 2, hasParent: true });
    // A collapsed outer group hides its inner groups too.
    const topClosed = layoutTree(tree, { isCollapsed: (key) => key === "top", showUngrouped: false });
    expect(allRows(topClosed).map((row) => row.key)).toEqual(["g:top", "g:empty", "e:empty"]);
    expect(layoutTree(buildTree([], [], ""), { isCollapsed: () => false, showUngrouped: false })).toEqual({ blocks: [], count: 0, height: 0 });
  });

  it("positions every row by the heights of the rows above it, and finds each row at every pixel it covers", () => {
    let top = 0;
    allRows(open).forEach((row, index) => {
      expect(rowTop(open, index)).toBe(top);
      for (const offset of [top, top + ROW_HEIGHT[row.kind] - 1]) expect(rowIndexAt(open, offset)).toBe(index);
      top += ROW_HEIGHT[row.kind];
    });
    expect(open.height).toBe(top);
    expect(rowIndexAt(open, -50)).toBe(0);
    expect(rowIndexAt(open, top + 500)).toBe(open.count - 1);
    const closed = layoutTree(tree, { isCollapsed: () => true, showUngrouped: true });
    expect(rowIndexAt(closed, closed.height + 10)).toBe(closed.count - 1);
  });

  it.each([
    ["the top with no height", 0, 0, 1, { first: 0, last: 1 }],
    ["a window in the middle", ROW_HEIGHT.header + ROW_HEIGHT.server + 1, ROW_HEIGHT.header, 1, { first: 1, last: 4 }],
    ["past the end", 10_000, 100, 2, { first: 6, last: 8 }],
  ])("rows in view: %s", (_, top, height, margin, expected) => {
    expect(rowsInView(open, top, height, margin)).toEqual(expected);
  });

  it("has no rows in view without rows", () => {
    expect(rowsInView(layoutTree(buildTree([], [], ""), { isCollapsed: () => false, showUngrouped: false }), 0, 500, 3)).toEqual({ first: 0, last: -1 });
  });
});

describe("nestSlice", () => {
  it.each([
    ["the whole list", 0, open.count - 1, "Top[g:top s:a Kid[g:kid s:b s:c]] Empty[g:empty e:empty] Ungrouped[g:__ungrouped__ s:d]"],
    ["a slice starting inside a nested group rebuilds its outer sections", 3, 5, "Top[Kid[s:b s:c]] Empty[g:empty]"],
    ["one row", 8, 8, "Ungrouped[s:d]"],
    ["an end past the list", 7, 99, "Ungrouped[g:__ungrouped__ s:d]"],
  ])("%s", (_, start, end, expected) => {
    expect(outline(nestSlice(open, start, end))).toBe(expected);
  });
});
