import { afterEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../shell/store";
import { makeGroup, makeServer } from "../../test/records";
import { resetAppStore } from "../../test/store";
import { applyImport } from "../import/applyImport";
import { parseExportJson } from "../import/exportJson";
import { exportFileName, exportServers, serverExportText } from "./exportServers";

vi.mock("../../cloud/cloudWrites", () => ({ saveToCloud: vi.fn(async () => false) }));

afterEach(() => {
  vi.useRealTimers();
});

describe("server export", () => {
  const groups = [makeGroup({ id: "G-1", name: "Prod" })];
  const fromCloud = makeServer({
    id: "a",
    userId: "u",
    name: "web",
    groupId: "g-1",
    privateKeyId: "k",
    updatedAt: "2026-01-01T00:00:00.000Z",
    notes: null,
    vncPort: null,
    rdpPort: null,
    tags: ["x"],
    environment: "production",
    colour: "var(--red)",
  });
  const fromEditor = makeServer({ id: "b", name: "desk", host: "10.0.0.9", port: 3389, connectionType: "rdp", group: "Legacy", orderIndex: 1 });

  it("writes the keys in order, null as null and absent fields not at all, and nothing private", () => {
    const now = new Date("2026-03-04T05:06:07.089Z");
    expect(serverExportText([fromCloud, fromEditor], groups, now)).toBe(`{
  "version": 1,
  "exportedAt": "2026-03-04T05:06:07.089Z",
  "servers": [
    {
      "name": "web",
      "host": "10.0.0.5",
      "port": 22,
      "username": "root",
      "authMethod": "password",
      "group": "Prod",
      "environment": "production",
      "colour": "var(--red)",
      "tags": [
        "x"
      ],
      "orderIndex": 0,
      "notes": null,
      "connectionType": "ssh",
      "useMosh": false,
      "vncPort": null,
      "rdpPort": null
    },
    {
      "name": "desk",
      "host": "10.0.0.9",
      "port": 3389,
      "username": "root",
      "authMethod": "password",
      "group": "Legacy",
      "environment": "other",
      "colour": "#00FF41",
      "tags": [],
      "orderIndex": 1,
      "connectionType": "rdp",
      "useMosh": false
    }
  ]
}`);
  });

  it("leaves the group out when no group holds the server and its legacy name is null", () => {
    const loose = makeServer({ group: null, groupId: "gone" });
    expect(JSON.parse(serverExportText([loose], groups, new Date())).servers[0]).not.toHaveProperty("group");
  });

  it("names the file by the UTC date, and hands it to the page as a download", () => {
    vi.useFakeTimers({ now: new Date("2026-12-31T23:59:30.000Z"), toFake: ["Date"] });
    expect(exportFileName(new Date())).toBe("vintral-servers-2026-12-31.json");
    resetAppStore({ servers: [fromEditor] });
    const created: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => (created.push(blob), "blob:test"));
    URL.revokeObjectURL = vi.fn();
    const clicked: { download: string; href: string; inDocument: boolean }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ download: this.download, href: this.href, inDocument: document.body.contains(this) });
    });
    exportServers();
    expect(clicked).toEqual([{ download: "vintral-servers-2026-12-31.json", href: "blob:test", inDocument: true }]);
    expect(created[0]!.type).toBe("application/json");
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:test");
    expect(document.querySelector("a[download]")).toBeNull();
  });

  it("reads back through the own-JSON import: connection type, ports and the group by name", async () => {
    const text = serverExportText([{ ...fromCloud, vncPort: 5901, rdpPort: 3390 }, fromEditor], groups, new Date());
    const result = parseExportJson(text);
    expect(result.servers[0]).toMatchObject({ name: "web", environment: "production", colour: "var(--red)", tags: ["x"], vncPort: 5901, rdpPort: 3390, group: "Prod" });
    expect(result.servers[1]).toMatchObject({ connectionType: "rdp", port: 3389, authMethod: "password", group: "Legacy" });

    resetAppStore({ servers: [], groups: [] });
    await applyImport(result.servers);
    const { servers, groups: made } = useAppStore.getState();
    expect(made.map((g) => [g.name, g.colour, g.parentId])).toEqual([
      ["Prod", "#00FF41", undefined],
      ["Legacy", "#00FF41", undefined],
    ]);
    expect(servers.map((s) => s.groupId)).toEqual(made.map((g) => g.id));
  });
});
