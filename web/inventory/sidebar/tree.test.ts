import { describe, expect, it } from "vitest";
import { makeGroup, makeServer } from "../../test/records";
import type { ServerGroup } from "../records";
import { buildTree, isGroupInside, matchesSearch, moveTargets, type GroupNode } from "./tree";

/** The drawn tree as nested text: "Group[servers](children)". */
function outline(nodes: GroupNode[]): string[] {
  return nodes.map((node) => {
    const servers = node.servers.map((s) => s.name).join(",");
    const children = node.children.length > 0 ? `(${outline(node.children).join(" ")})` : "";
    return `${node.group.name}[${servers}]${children}`;
  });
}

const g = (id: string, name: string, orderIndex: number, parentId?: string): ServerGroup =>
  makeGroup(parentId === undefined ? { id, name, orderIndex } : { id, name, orderIndex, parentId });

describe("buildTree", () => {
  it.each([
    {
      case: "servers by group id in order index, the rest ungrouped",
      groups: [g("a", "A", 0)],
      servers: [makeServer({ id: "2", name: "two", groupId: "a", orderIndex: 2 }), makeServer({ id: "1", name: "one", groupId: "a", orderIndex: 1 }), makeServer({ id: "3", name: "loose" })],
      tree: ["A[one,two]"],
      ungrouped: ["loose"],
    },
    {
      case: "group id differing only in letter case",
      groups: [g("ABC-1", "A", 0)],
      servers: [makeServer({ name: "web", groupId: "abc-1" })],
      tree: ["A[web]"],
      ungrouped: [],
    },
    {
      case: "legacy group name, matched exactly",
      groups: [g("p", "Production", 0)],
      servers: [makeServer({ id: "1", name: "legacy", group: "Production" }), makeServer({ id: "2", name: "wrong-case", group: "production" })],
      tree: ["Production[legacy]"],
      ungrouped: ["wrong-case"],
    },
    {
      case: "a group id naming no group leaves the server ungrouped",
      groups: [g("a", "A", 0)],
      servers: [makeServer({ name: "orphan", groupId: "gone" })],
      tree: ["A[]"],
      ungrouped: ["orphan"],
    },
    {
      case: "nested groups, parent resolved without letter case",
      groups: [g("top", "Top", 0), g("kid", "Kid", 1, "TOP"), g("grandkid", "Grandkid", 2, "kid")],
      servers: [makeServer({ name: "deep", groupId: "grandkid" })],
      tree: ["Top[](Kid[](Grandkid[deep]))"],
      ungrouped: [],
    },
    {
      case: "dangling and self parents draw at the top level",
      groups: [g("a", "Dangling", 0, "missing"), g("b", "Self", 1, "B")],
      servers: [],
      tree: ["Dangling[]", "Self[]"],
      ungrouped: [],
    },
    {
      case: "a parent loop draws its groups at the top level, with their servers and the groups under them",
      groups: [g("x", "X", 0, "y"), g("y", "Y", 1, "x"), g("z", "Z", 2, "x")],
      servers: [makeServer({ name: "in-loop", groupId: "y" })],
      tree: ["X[](Z[])", "Y[in-loop]"],
      ungrouped: [],
    },
    {
      case: "ids differing in case and shared names resolve to the first group in drawing order",
      groups: [g("dup", "Late", 5), g("DUP", "Early", 1), g("n2", "Same", 3), g("n1", "Same", 2)],
      servers: [makeServer({ id: "1", name: "by-id", groupId: "Dup" }), makeServer({ id: "2", name: "by-name", group: "Same" })],
      tree: ["Early[by-id]", "Same[by-name]", "Same[]", "Late[]"],
      ungrouped: [],
    },
    {
      case: "equal order index keeps store order",
      groups: [g("b", "B", 1), g("a1", "First", 0), g("a2", "Second", 0)],
      servers: [],
      tree: ["First[]", "Second[]", "B[]"],
      ungrouped: [],
    },
  ])("$case", ({ groups, servers, tree, ungrouped }) => {
    const built = buildTree(servers, groups, "");
    expect(outline(built.roots)).toEqual(tree);
    expect(built.ungrouped.map((s) => s.name)).toEqual(ungrouped);
  });

  it("search matches name or host without regard to case, and keeps every group", () => {
    const servers = [
      makeServer({ id: "1", name: "Web-01", host: "10.0.0.1", groupId: "a" }),
      makeServer({ id: "2", name: "db", host: "DB.example.com" }),
      makeServer({ id: "3", name: "cache", host: "10.0.0.3" }),
    ];
    const byName = buildTree(servers, [g("a", "A", 0)], "WEB");
    expect(outline(byName.roots)).toEqual(["A[Web-01]"]);
    expect(byName.ungrouped).toEqual([]);
    expect(buildTree(servers, [], "example").ungrouped.map((s) => s.name)).toEqual(["db"]);
  });

  // Each group's names and hosts are searched as one text: a match must lie within one server's
  // name or host, a server matching twice is listed once, and neighbours that all match are all kept.
  it.each(["", "a", "aa", "ab", "b", "x", "bb", "AB", "1", "ax", "aa\na", "x\nb", "\nab", "b\u0000a"])("search %j finds what a per-server check finds", (needle) => {
    const servers = [
      makeServer({ id: "1", name: "aa", host: "aa", groupId: "g", orderIndex: 0 }),
      makeServer({ id: "2", name: "ab", host: "b", groupId: "g", orderIndex: 1 }),
      makeServer({ id: "3", name: "ba", host: "x", groupId: "g", orderIndex: 2 }),
      makeServer({ id: "4", name: "b", host: "bb", groupId: "g", orderIndex: 3 }),
      makeServer({ id: "5", name: "x1", host: "ax", groupId: "g", orderIndex: 4 }),
      makeServer({ id: "6", name: "lone", host: "a", orderIndex: 0 }),
    ];
    const built = buildTree(servers, [g("g", "G", 0)], needle);
    const expected = servers.filter((server) => matchesSearch(server, needle));
    expect([...built.roots[0]!.servers, ...built.ungrouped]).toEqual(expected);
  });
});

describe("isGroupInside", () => {
  const groups = [g("root", "Root", 0), g("mid", "Mid", 1, "root"), g("leaf", "Leaf", 2, "MID"), g("l1", "L1", 3, "l2"), g("l2", "L2", 4, "l1")];

  it.each([
    ["leaf", "root", true],
    ["LEAF", "mid", true],
    ["root", "leaf", false],
    ["mid", "mid", false],
    ["l1", "root", false],
    ["missing", "root", false],
  ])("%s inside %s: %s", (a, b, inside) => {
    expect(isGroupInside(a, b, groups)).toBe(inside);
  });
});

describe("moveTargets", () => {
  it("offers every group but the group itself, its descendants and its parent, by name", () => {
    const groups = [g("p", "Parent", 0), g("me", "Me", 1, "p"), g("kid", "Kid", 2, "ME"), g("b", "beta", 3), g("a", "Alpha", 4)];
    expect(moveTargets(groups[1]!, groups).map((t) => t.name)).toEqual(["Alpha", "beta"]);
  });
});
