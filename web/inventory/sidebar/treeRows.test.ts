import { describe, expect, it } from "vitest";
import { makeGroup, makeServer } from "../../test/records";
import { buildTree } from "./tree";
import { flattenTree, nestSlice, type SliceNode } from "./treeRows";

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

/** A slice as text: sections in brackets, rows by key. */
function outline(nodes: SliceNode[]): string {
  return nodes.map((node) => ("row" in node ? node.row.key : `${node.section.label}[${outline(node.children)}]`)).join(" ");
}

describe("flattenTree", () => {
  it("lists headers, rows and empty hints in drawing order; collapsed sections hide their contents", () => {
    const open = flattenTree(tree, { isCollapsed: () => false, showUngrouped: true });
    expect(open.map((row) => row.key)).toEqual(["g:top", "s:a", "g:kid", "s:b", "s:c", "g:empty", "e:empty", "g:__ungrouped__", "s:d"]);
    const defaults = flattenTree(tree, { isCollapsed: (key, hasParent) => (key === "__ungrouped__" ? true : hasParent), showUngrouped: true });
    expect(defaults.map((row) => row.key)).toEqual(["g:top", "s:a", "g:kid", "g:empty", "e:empty", "g:__ungrouped__"]);
    expect(defaults.find((row) => row.key === "g:kid")).toMatchObject({ collapsed: true, serverCount: 2, hasParent: true });
  });
});

describe("nestSlice", () => {
  const rows = flattenTree(tree, { isCollapsed: () => false, showUngrouped: true });

  it.each([
    ["the whole list", 0, rows.length - 1, "Top[g:top s:a Kid[g:kid s:b s:c]] Empty[g:empty e:empty] Ungrouped[g:__ungrouped__ s:d]"],
    ["a slice starting inside a nested group rebuilds its outer sections", 3, 5, "Top[Kid[s:b s:c]] Empty[g:empty]"],
    ["one row", 8, 8, "Ungrouped[s:d]"],
    ["an end past the list", 7, 99, "Ungrouped[g:__ungrouped__ s:d]"],
  ])("%s", (_, start, end, expected) => {
    expect(outline(nestSlice(rows, start, end))).toBe(expected);
  });
});
