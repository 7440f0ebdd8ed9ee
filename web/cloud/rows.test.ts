import { describe, expect, it } from "vitest";
import type { Server } from "../inventory/records";
import { deviceFromRow, groupFromRow, groupToRow, serverFromRow, serverToRow, type DeviceRow, type ServerRow } from "./rows";

const fullRow: ServerRow = {
  id: "8d0c6f3e-7c55-4a8e-9a53-3f6f1b8f0a01",
  user_id: "5b0d7a52-0f2e-4f8c-b3f4-1df1a2a0c001",
  name: "web-prod-01",
  host: "10.0.1.10",
  port: 2222,
  username: "deploy",
  auth_method: "key",
  private_key_id: "key-1",
  group_id: "g-1",
  group: "Production",
  environment: "production",
  colour: "var(--red)",
  tags: ["nginx"],
  order_index: 3,
  notes: "primary",
  updated_at: "2026-12-01T10:00:00+00:00",
  connection_type: "rdp",
  use_mosh: true,
  vnc_port: 5901,
  rdp_port: 3390,
};

const server: Server = {
  id: "8d0c6f3e-7c55-4a8e-9a53-3f6f1b8f0a01",
  name: "web-prod-01",
  host: "10.0.1.10",
  port: 22,
  username: "deploy",
  authMethod: "password",
  environment: "staging",
  colour: "var(--amber)",
  tags: [],
  orderIndex: 0,
  connectionType: "ssh",
  useMosh: false,
  status: "offline",
  cpuUsage: 0,
  os: "Linux",
  isConnected: false,
};

describe("serverFromRow", () => {
  it("copies every column and fixes the display fields", () => {
    expect(serverFromRow(fullRow)).toEqual({
      id: fullRow.id,
      userId: fullRow.user_id,
      name: "web-prod-01",
      host: "10.0.1.10",
      port: 2222,
      username: "deploy",
      authMethod: "key",
      privateKeyId: "key-1",
      groupId: "g-1",
      group: "Production",
      environment: "production",
      colour: "var(--red)",
      tags: ["nginx"],
      orderIndex: 3,
      notes: "primary",
      updatedAt: "2026-12-01T10:00:00+00:00",
      connectionType: "rdp",
      useMosh: true,
      vncPort: 5901,
      rdpPort: 3390,
      status: "offline",
      cpuUsage: 0,
      os: "Linux",
      isConnected: false,
    });
  });

  it.each([
    ["null tags read as an empty list", { tags: null }, { tags: [] }],
    ["null connection type reads as ssh", { connection_type: null }, { connectionType: "ssh" }],
    ["empty connection type reads as ssh", { connection_type: "" }, { connectionType: "ssh" }],
    ["null use_mosh reads as false", { use_mosh: null }, { useMosh: false }],
    ["null ports stay null", { vnc_port: null, rdp_port: null }, { vncPort: null, rdpPort: null }],
    ["null notes, key id and legacy group stay null", { notes: null, private_key_id: null, group: null }, { notes: null, privateKeyId: null, group: null }],
  ] as const)("%s", (_, columns, fields) => {
    expect(serverFromRow({ ...fullRow, ...columns })).toMatchObject(fields);
  });

  it("leaves groupId out when group_id is null", () => {
    expect(serverFromRow({ ...fullRow, group_id: null })).not.toHaveProperty("groupId");
  });
});

describe("serverToRow", () => {
  const now = new Date("2026-12-17T20:00:00.000Z");

  it("writes every column in order, stamped with the current time rather than the record's", () => {
    const row = serverToRow({ ...server, updatedAt: "2020-01-01T00:00:00Z" }, "user-1", now);
    expect(Object.keys(row)).toEqual([
      "id", "user_id", "name", "host", "port", "username", "auth_method", "group_id", "group",
      "environment", "colour", "tags", "order_index", "notes", "updated_at", "connection_type", "use_mosh",
    ]);
    expect(row).toMatchObject({ user_id: "user-1", updated_at: "2026-12-17T20:00:00.000Z", tags: [] });
  });

  it("leaves out the key id and ports when absent, so an upsert keeps the stored ones", () => {
    const row = serverToRow(server, "user-1", now);
    expect(row).not.toHaveProperty("private_key_id");
    expect(row).not.toHaveProperty("vnc_port");
    expect(row).not.toHaveProperty("rdp_port");
  });

  it("writes the key id and ports when the record carries them, null included", () => {
    const row = serverToRow({ ...server, privateKeyId: "k", vncPort: null, rdpPort: 3390 }, "user-1", now);
    expect(row).toMatchObject({ private_key_id: "k", vnc_port: null, rdp_port: 3390 });
  });

  it("writes an absent group id, legacy group and notes as null so a cleared value stays cleared", () => {
    expect(serverToRow(server, "user-1", now)).toMatchObject({ group_id: null, group: null, notes: null });
    expect(serverToRow({ ...server, groupId: "g", notes: "n" }, "user-1", now)).toMatchObject({
      group_id: "g",
      notes: "n",
    });
  });
});

describe("group rows", () => {
  it.each([
    ["top level", null, undefined],
    ["nested", "parent-1", "parent-1"],
  ])("%s group maps both ways", (_, parentColumn, parentField) => {
    const row = { id: "g", user_id: "u", name: "Web", colour: "#00FF41", order_index: 2, parent_id: parentColumn };
    const group = groupFromRow(row);
    expect(group.parentId).toBe(parentField);
    expect("parentId" in group).toBe(parentField !== undefined);
    expect(groupToRow(group, "u")).toEqual(row);
  });
});

describe("deviceFromRow", () => {
  const now = new Date("2026-12-17T20:00:00Z");
  const row: DeviceRow = {
    id: "dev-1",
    user_id: "u",
    name: "Desktop",
    type: "windows",
    last_active: "2026-12-16T08:00:00+00:00",
    has_active_sessions: true,
  };

  it("maps a full row and marks this installation's device", () => {
    expect(deviceFromRow(row, "dev-1", now)).toEqual({
      id: "dev-1",
      name: "Desktop",
      type: "windows",
      lastActive: new Date("2026-12-16T08:00:00Z"),
      hasActiveSessions: true,
      isCurrent: true,
    });
    expect(deviceFromRow(row, "DEV-1", now).isCurrent).toBe(false);
    expect(deviceFromRow(row, null, now).isCurrent).toBe(false);
  });

  it("fills null columns: unknown type, active now, no sessions", () => {
    const device = deviceFromRow({ ...row, type: null, last_active: null, has_active_sessions: null }, "x", now);
    expect(device).toMatchObject({ type: "unknown", lastActive: now, hasActiveSessions: false });
  });
});
