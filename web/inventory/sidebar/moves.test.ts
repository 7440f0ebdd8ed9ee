import { beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../shell/store";
import { makeGroup, makeServer } from "../../test/records";
import { resetAppStore } from "../../test/store";

const saveToCloud = vi.hoisted(() => vi.fn(async (_write: unknown, _failureText: string | null) => true));
vi.mock("../../cloud/cloudWrites", () => ({ saveToCloud }));

const { handleDropOnGroup, moveGroup } = await import("./moves");

const state = () => useAppStore.getState();

describe("handleDropOnGroup", () => {
  const web = makeGroup({ id: "Web-Group", name: "Web" });
  const db = makeGroup({ id: "db", name: "DB" });

  beforeEach(() => saveToCloud.mockClear());

  it.each([
    ["an unknown server", makeServer({ id: "other" }), "srv-1", "db"],
    ["the server's own group by id, in another letter case", makeServer({ groupId: "web-group" }), "srv-1", "Web-Group"],
    ["the server's own group by legacy name", makeServer({ group: "Web" }), "srv-1", "Web-Group"],
    ["the root for an ungrouped server", makeServer(), "srv-1", null],
  ])("dropping on %s changes and writes nothing", (_, server, serverId, target) => {
    resetAppStore({ servers: [server], groups: [web, db] });
    const before = state().servers;
    handleDropOnGroup(serverId, target);
    expect(state().servers).toBe(before);
    expect(saveToCloud).not.toHaveBeenCalled();
  });

  it("moves into a group by id, dropping the legacy name and stamping the time", () => {
    resetAppStore({ servers: [makeServer({ group: "Web" })], groups: [web, db] });
    handleDropOnGroup("srv-1", "db");
    const moved = state().servers[0]!;
    expect(moved.groupId).toBe("db");
    expect(moved).not.toHaveProperty("group");
    expect(Date.parse(moved.updatedAt!)).not.toBeNaN();
    expect(saveToCloud).toHaveBeenCalledWith({ kind: "server", server: moved }, "Failed to sync group change to cloud:");
  });

  it("moves out of every group on a root drop", () => {
    resetAppStore({ servers: [makeServer({ groupId: "db" })], groups: [web, db] });
    handleDropOnGroup("srv-1", null);
    expect(state().servers[0]).not.toHaveProperty("groupId");
    expect(saveToCloud).toHaveBeenCalledTimes(1);
  });
});

describe("moveGroup", () => {
  const groups = [
    makeGroup({ id: "top", name: "Top", orderIndex: 0 }),
    makeGroup({ id: "kid", name: "Kid", orderIndex: 1, parentId: "TOP" }),
    makeGroup({ id: "other", name: "Other", orderIndex: 2 }),
  ];

  beforeEach(() => {
    resetAppStore({ groups });
    saveToCloud.mockClear();
  });

  it.each([
    ["into itself, in another letter case", "top", "TOP"],
    ["a group that does not exist", "missing", "top"],
    ["a top-level group to the top level", "top", null],
    ["into its current parent, in another letter case", "kid", "top"],
    ["into its own child", "top", "KID"],
  ])("refuses to move %s", (_, groupId, parent) => {
    moveGroup(groupId, parent);
    expect(state().groups).toBe(groups);
    expect(saveToCloud).not.toHaveBeenCalled();
  });

  it("moves a group under another and back to the top level, writing each change", () => {
    moveGroup("top", "other");
    expect(state().groups[0]).toEqual({ ...groups[0], parentId: "other" });
    moveGroup("kid", null);
    expect(state().groups[1]).not.toHaveProperty("parentId");
    expect(saveToCloud.mock.calls).toEqual([
      [{ kind: "group", group: { ...groups[0], parentId: "other" } }, "Failed to sync group move to cloud:"],
      [{ kind: "group", group: { id: "kid", name: "Kid", colour: "#00FF41", orderIndex: 1 } }, "Failed to sync group move to cloud:"],
    ]);
  });
});
