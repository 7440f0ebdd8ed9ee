import { beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../shell/store";
import { makeGroup, makeServer } from "../../test/records";
import { resetAppStore } from "../../test/store";
import { applyImport } from "./applyImport";

const saveToCloud = vi.hoisted(() => vi.fn(async (_write: unknown, _failureText: string | null) => true));
vi.mock("../../cloud/cloudWrites", () => ({ saveToCloud }));

beforeEach(() => saveToCloud.mockClear());

describe("applying an import", () => {
  const imported = (name: string, group?: string) => makeServer({ id: name, name, orderIndex: 0, ...(group !== undefined ? { group } : {}) });

  it("reuses a group of the same name, makes one group per new name, and appends in order", async () => {
    resetAppStore({ servers: [makeServer({ id: "old" })], groups: [makeGroup({ id: "g-web", name: "Web" })] });
    const outcome = await applyImport([imported("a", "Prod"), imported("b", " prod "), imported("c", "web"), imported("d", "  "), imported("e")]);
    const { servers, groups } = useAppStore.getState();
    expect(groups.map((g) => [g.name, g.orderIndex])).toEqual([
      ["Web", 0],
      ["Prod", 1],
    ]);
    const prod = groups[1]!.id;
    expect(servers.slice(1).map((s) => [s.name, s.groupId, s.orderIndex, "group" in s])).toEqual([
      ["a", prod, 1, false],
      ["b", prod, 2, false],
      ["c", "g-web", 3, false],
      ["d", undefined, 4, false],
      ["e", undefined, 5, false],
    ]);
    expect(saveToCloud.mock.calls.map(([write, text]) => [(write as { kind: string }).kind, text])).toEqual([
      ["group", "Failed to sync imported group:"],
      ...Array(5).fill(["server", "Failed to sync imported server:"]),
    ]);
    expect(outcome).toEqual({ imported: 5, notInCloud: 0 });
  });

  it("counts the servers whose cloud write failed while signed in, and goes on", async () => {
    resetAppStore({ isAuthenticated: true, userId: "u" });
    saveToCloud.mockImplementation(async (write: unknown) => (write as { server?: { name: string } } | undefined)?.server?.name !== "b");
    expect(await applyImport([imported("a"), imported("b"), imported("c")])).toEqual({ imported: 3, notInCloud: 1 });
    expect(useAppStore.getState().servers).toHaveLength(3);
  });

  it("signed out, nothing counts as missing from the cloud", async () => {
    resetAppStore({});
    saveToCloud.mockResolvedValue(false);
    expect(await applyImport([imported("a")])).toEqual({ imported: 1, notInCloud: 0 });
  });
});
