import { beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../shell/store";
import { fakeHost } from "../../test/fakeHost";
import { makeGroup, makeServer } from "../../test/records";
import { resetAppStore } from "../../test/store";

const saveToCloud = vi.hoisted(() => vi.fn(async (_write: unknown, _failureText: string | null) => true));
vi.mock("../../cloud/cloudWrites", () => ({ saveToCloud }));

const { createGroup, deleteServerWithConfirmation, recolourGroup, renameGroup, validateGroupName } = await import("./groupEdits");

const state = () => useAppStore.getState();
const web = makeGroup({ id: "g-web", name: "web", colour: "#00FF41" });
const db = makeGroup({ id: "g-db", name: "DB", orderIndex: 1 });

beforeEach(() => {
  saveToCloud.mockClear();
  resetAppStore({ groups: [web, db] });
});

describe("group names", () => {
  it.each([
    ["", undefined, { error: "Name is required" }],
    ["   ", undefined, { error: "Name is required" }],
    ["WEB", undefined, { error: 'A group called "WEB" already exists' }],
    ["  Staging  ", undefined, { name: "Staging" }],
    ["Web", web, { name: "Web" }],
    ["db", web, { error: 'A group called "db" already exists' }],
  ])("%j (renaming %o) gives %j", (typed, renaming, result) => {
    expect(validateGroupName(typed, [web, db], renaming)).toEqual(result);
  });
});

describe("createGroup", () => {
  it("appends a top-level group with the first palette colour and the next order index", () => {
    expect(createGroup("  Staging ")).toBeNull();
    const created = state().groups[2]!;
    expect(created).toEqual({ id: expect.stringMatching(/^[0-9a-f-]{36}$/), name: "Staging", colour: "#00FF41", orderIndex: 2 });
    expect(saveToCloud).toHaveBeenCalledWith({ kind: "group", group: created }, "Failed to sync new group to cloud:");
  });

  it("refuses a duplicate and writes nothing", () => {
    expect(createGroup("Db")).toBe('A group called "Db" already exists');
    expect(state().groups).toEqual([web, db]);
    expect(saveToCloud).not.toHaveBeenCalled();
  });
});

describe("renameGroup", () => {
  it("ties servers that named the group by its old legacy name to its id, then renames", () => {
    const legacy = makeServer({ id: "s1", group: "web" });
    const byId = makeServer({ id: "s2", groupId: "g-db", group: "web" });
    const elsewhere = makeServer({ id: "s3", group: "Web" });
    resetAppStore({ groups: [web, db], servers: [legacy, byId, elsewhere] });

    expect(renameGroup("g-web", "Web")).toBeNull();
    const [tied, untouched, other] = state().servers;
    expect(tied).toMatchObject({ groupId: "g-web" });
    expect(tied).not.toHaveProperty("group");
    expect(untouched).toBe(byId);
    expect(other).toBe(elsewhere);
    expect(state().groups[0]!.name).toBe("Web");
    expect(saveToCloud.mock.calls).toEqual([
      [{ kind: "server", server: tied }, null],
      [{ kind: "group", group: { ...web, name: "Web" } }, "Failed to sync group rename to cloud:"],
    ]);
  });

  it("an unchanged name or a vanished group closes without writing", () => {
    expect(renameGroup("g-web", " web ")).toBeNull();
    expect(renameGroup("gone", "Anything")).toBeNull();
    expect(saveToCloud).not.toHaveBeenCalled();
  });
});

describe("recolourGroup", () => {
  it("writes only a different colour", () => {
    recolourGroup("g-web", "#00FF41");
    expect(saveToCloud).not.toHaveBeenCalled();
    recolourGroup("g-web", "#00ff41");
    expect(state().groups[0]!.colour).toBe("#00ff41");
    expect(saveToCloud).toHaveBeenCalledWith({ kind: "group", group: { ...web, colour: "#00ff41" } }, "Failed to sync group colour to cloud:");
  });
});

describe("deleting a server", () => {
  const server = makeServer({ id: "s-9", name: "web-01" });

  it("asks first; a refusal leaves everything", async () => {
    resetAppStore({ servers: [server] });
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await deleteServerWithConfirmation(server);
    expect(confirm).toHaveBeenCalledWith('Delete server "web-01"? This cannot be undone.');
    expect(state().servers).toEqual([server]);
    expect(fakeHost.calls).toEqual([]);
  });

  it.each([
    ["answered at once", true],
    ["answered through a promise", Promise.resolve(true)],
  ])("on yes (%s) removes it from the store, the cloud and the credential store", async (_, answer) => {
    resetAppStore({ servers: [server] });
    vi.spyOn(window, "confirm").mockReturnValue(answer as boolean);
    fakeHost.fail("keychain_delete", "Keyring delete failed: No matching entry found in secure storage");
    await deleteServerWithConfirmation(server);
    expect(state().servers).toEqual([]);
    expect(saveToCloud).toHaveBeenCalledWith({ kind: "server-delete", id: "s-9" }, "Failed to delete server from cloud:");
    expect(fakeHost.callsOf("keychain_delete")).toEqual([{ service: "vintral.server.password.s-9", key: "s-9" }]);
  });
});
