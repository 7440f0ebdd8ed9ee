import { describe, expect, it } from "vitest";
import type { FileEntry } from "./fileEntry";
import { parentPath, pathCrumbs, sortEntries } from "./remotePaths";

function entry(name: string, is_dir = false): FileEntry {
  return { name, path: `/d/${name}`, size: 0, is_dir, permissions: "644", modified: 0 };
}

describe("remote paths", () => {
  it.each([
    ["/var/log", "/var"],
    ["/var/log/", "/var"],
    ["/var", "/"],
    ["/", "/"],
    ["/my files/a\nb", "/my files"],
  ])("up from %j is %j", (path, parent) => {
    expect(parentPath(path)).toBe(parent);
  });

  it("crumbs lead to each folder of the path, spaces and newlines kept", () => {
    expect(pathCrumbs("/")).toEqual([]);
    expect(pathCrumbs("/srv/my files/a\nb/")).toEqual([
      { name: "srv", path: "/srv" },
      { name: "my files", path: "/srv/my files" },
      { name: "a\nb", path: "/srv/my files/a\nb" },
    ]);
  });

  it("sorts folders first, then by name in collation order", () => {
    const sorted = sortEntries([entry("b.txt"), entry("a.txt"), entry("A-dir", true), entry("zeta", true), entry("B.txt")]);
    expect(sorted.map((e) => e.name)).toEqual(["A-dir", "zeta", "a.txt", "b.txt", "B.txt"]);
  });
});
