import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent, { type UserEvent } from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeHost } from "../test/fakeHost";
import { makeGroup, makeServer } from "../test/records";
import { resetAppStore } from "../test/store";
import { useAppStore } from "../shell/store";
import type { Server } from "./records";
import { ServerEditorModal } from "./ServerEditorModal";
import { setCloudRefusals } from "../cloud/refusals";
import { SAMPLE_SERVERS } from "./sampleData";

// The cloud client is replaced by a recorder of upserted rows; the row mapping in between is the real one.
const cloud = vi.hoisted(() => ({
  session: null as { user: { id: string } } | null,
  upserts: [] as Array<{ table: string; row: Record<string, unknown> }>,
}));
vi.mock("../cloud/client", () => ({
  cloudClient: {
    auth: { getSession: async () => ({ data: { session: cloud.session } }) },
    from: (table: string) => ({
      upsert: async (row: Record<string, unknown>) => {
        cloud.upserts.push({ table, row });
        return { error: null };
      },
    }),
  },
}));

const production = makeGroup({ id: "grp-prod", name: "Production" });
const staging = makeGroup({ id: "grp-stage", name: "Staging", orderIndex: 1 });

beforeEach(() => {
  cloud.session = { user: { id: "user-1" } };
  cloud.upserts.length = 0;
  resetAppStore({ groups: [production, staging], isAuthenticated: true });
  fakeHost.answer("keychain_save", null);
});

afterEach(() => {
  vi.useRealTimers();
});

function open(editServer?: Server) {
  const onClose = vi.fn();
  if (editServer) useAppStore.setState({ servers: [editServer] });
  render(<ServerEditorModal isOpen onClose={onClose} editServer={editServer} />);
  return { onClose };
}

const field = (label: string) => screen.getByLabelText(label);
const saveButton = () => screen.getByRole("button", { name: /^(Add Server|Update Server|Saving\.\.\.)$/ });

// The port field turns an empty text into 22 at once, so it gets its whole new text in one change.
function setPort(text: string) {
  fireEvent.change(field("Port"), { target: { value: text } });
}

async function fill(user: UserEvent, values: Record<string, string>) {
  for (const [label, value] of Object.entries(values)) {
    await user.clear(field(label));
    if (value !== "") await user.type(field(label), value);
  }
}

async function lastUpsertedRow() {
  await vi.waitFor(() => expect(cloud.upserts).toHaveLength(1));
  return cloud.upserts[0]!.row;
}

// Typing through the keyboard is slow on a loaded machine; these tests allow for it.
describe("ServerEditorModal saving", { timeout: 20_000 }, () => {
  it.each([
    {
      title: "adds an SSH server and stores its password",
      editServer: undefined,
      act: async (user: UserEvent) => {
        await fill(user, { "Server Name": "  web-01 ", "Host / IP": " 10.0.0.9 ", Username: " admin ", Password: "s3cret" });
        await user.click(screen.getByRole("button", { name: "Production" }));
      },
      expected: {
        name: "web-01",
        host: "10.0.0.9",
        username: "admin",
        port: 22,
        authMethod: "password",
        connectionType: "ssh",
        environment: "production",
        colour: "var(--red)",
        tags: [],
        orderIndex: 0,
        useMosh: false,
      },
      password: "s3cret",
    },
    {
      title: "switching to RDP replaces the port and saves password authentication",
      editServer: undefined,
      act: async (user: UserEvent) => {
        await fill(user, { "Server Name": "desk", "Host / IP": "10.0.0.7", Password: "typed before switching" });
        await user.click(screen.getByRole("button", { name: "SSH Key" }));
        setPort("2222");
        expect(field("Port")).toHaveValue(2222);
        await user.click(screen.getByRole("button", { name: "RDP" }));
        expect(screen.queryByText("Authentication")).not.toBeInTheDocument();
        expect(screen.queryByLabelText("Password")).not.toBeInTheDocument();
      },
      expected: { port: 3389, connectionType: "rdp", authMethod: "password", colour: "var(--text-muted)" },
      password: null,
    },
    {
      title: "a legacy group name resolves to that group's id and is dropped",
      editServer: makeServer({ id: "srv-legacy", group: "Staging", orderIndex: 4, tags: ["db"] }),
      act: async () => {
        expect(field("Group")).toHaveValue("grp-stage");
      },
      expected: { id: "srv-legacy", groupId: "grp-stage", orderIndex: 4, tags: ["db"] },
      password: null,
    },
    {
      title: "editing without typing a password leaves the credential store alone",
      editServer: makeServer({ id: "srv-9", name: "old", authMethod: "password" }),
      act: async (user: UserEvent) => {
        await fill(user, { "Server Name": "renamed" });
      },
      expected: { id: "srv-9", name: "renamed" },
      password: null,
    },
  ])("$title", async ({ editServer, act: interact, expected, password }) => {
    const user = userEvent.setup({ delay: null });
    const { onClose } = open(editServer);
    await interact(user);
    await user.click(saveButton());

    await vi.waitFor(() => expect(onClose).toHaveBeenCalled());
    const servers = useAppStore.getState().servers;
    expect(servers).toHaveLength(1);
    const saved = servers[0]!;
    expect(saved).toMatchObject(expected);
    expect(saved).not.toHaveProperty("group");
    if (!editServer) expect(saved.id).toMatch(/^[0-9a-f-]{36}$/);

    expect(fakeHost.callsOf("keychain_save")).toEqual(
      password === null ? [] : [{ service: `vintral.server.password.${saved.id}`, key: saved.id, value: password }],
    );
    const row = await lastUpsertedRow();
    expect(row).toMatchObject({ id: saved.id, user_id: "user-1" });
    if (password !== null) expect(JSON.stringify(row)).not.toContain(password);
  });

  it("keeps what the form does not show, and writes cleared notes to the cloud as null", async () => {
    const user = userEvent.setup({ delay: null });
    const server = makeServer({
      id: "srv-cloud",
      userId: "user-1",
      notes: "decommission in May",
      privateKeyId: "key-3",
      vncPort: 5901,
      rdpPort: 3390,
      useMosh: true,
      groupId: "grp-prod",
    });
    open(server);
    await fill(user, { Notes: "" });
    await user.selectOptions(field("Group"), "No Group");
    await user.click(saveButton());

    const row = await lastUpsertedRow();
    expect(row).toMatchObject({
      notes: null,
      group_id: null,
      group: null,
      private_key_id: "key-3",
      vnc_port: 5901,
      rdp_port: 3390,
      use_mosh: true,
    });
    const saved = useAppStore.getState().servers[0]!;
    expect(saved).not.toHaveProperty("notes");
    expect(saved).toMatchObject({ privateKeyId: "key-3", vncPort: 5901, useMosh: true });
  });

  it("saves over the server as it is now: a change made elsewhere while the dialog was open survives", async () => {
    const user = userEvent.setup({ delay: null });
    const opened = makeServer({ id: "srv-live", name: "web", tags: ["old"], orderIndex: 1, privateKeyId: "key-1" });
    open(opened);
    // Another installation's change arrives through a pull while the dialog is open.
    act(() => useAppStore.getState().updateServer({ ...opened, tags: ["new"], orderIndex: 7, privateKeyId: "key-2", userId: "user-1" }));
    await fill(user, { "Server Name": "web-renamed" });
    await user.click(saveButton());

    const row = await lastUpsertedRow();
    expect(row).toMatchObject({ name: "web-renamed", tags: ["new"], order_index: 7, private_key_id: "key-2" });
    expect(useAppStore.getState().servers[0]).toMatchObject({ name: "web-renamed", tags: ["new"], orderIndex: 7 });
  });

  it("editing a server whose last save the cloud refused says why", () => {
    setCloudRefusals([{ kind: "server", id: "srv-bad", name: "web", reason: 'value "99999999999" is out of range' }]);
    open(makeServer({ id: "srv-bad" }));
    expect(screen.getByRole("alert")).toHaveTextContent('The cloud refused the last save: value "99999999999" is out of range');
    setCloudRefusals([]);
  });

  it("never carries display or cloud bookkeeping fields into the save", async () => {
    const user = userEvent.setup({ delay: null });
    open(
      makeServer({
        id: "srv-shown",
        userId: "user-1",
        updatedAt: "2024-01-01T00:00:00.000Z",
        status: "online",
        cpuUsage: 67,
        os: "Ubuntu 22.04",
        isConnected: true,
      }),
    );
    await user.click(saveButton());
    await lastUpsertedRow();
    const saved = useAppStore.getState().servers[0]!;
    expect(saved).toMatchObject({ status: "offline", cpuUsage: 0, os: "Linux", isConnected: false });
    expect(saved).not.toHaveProperty("userId");
    expect(saved).not.toHaveProperty("updatedAt");
  });

  it.each([
    ["never answers", () => new Promise(() => {}), new Error("The credential store did not answer"), 3000],
    ["fails", () => Promise.reject("Keyring save failed: locked"), "Keyring save failed: locked", 0],
  ])("a credential store that %s does not stop the save, and the editor shows its text", async (_, handler, warned, delay) => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    fakeHost.on("keychain_save", handler);
    const user = userEvent.setup({ delay: null, advanceTimers: vi.advanceTimersByTime });
    const { onClose } = open();
    await fill(user, { "Server Name": "db", "Host / IP": "10.0.0.3", Password: "pw" });
    await user.click(saveButton());

    // Short of the time limit (leaving room for the real time the fake clock also follows) it still waits.
    if (delay > 0) {
      await act(() => vi.advanceTimersByTimeAsync(delay - 500));
      expect(saveButton()).toHaveTextContent("Saving...");
      expect(saveButton()).toBeDisabled();
      expect(onClose).not.toHaveBeenCalled();
    }
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(warn).toHaveBeenCalledWith("Keychain save failed:", warned);
    const text = typeof warned === "string" ? warned : warned.message;
    expect(screen.getByRole("alert")).toHaveTextContent(`its password was not: ${text}`);
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.queryByRole("button", { name: /Add Server|Saving/ })).toBeNull();
    await user.click(screen.getAllByRole("button", { name: "Close" }).at(-1)!);
    expect(onClose).toHaveBeenCalled();
    expect(useAppStore.getState().servers.map((s) => s.name)).toEqual(["db"]);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(cloud.upserts).toHaveLength(1);
  });

  it("a sample server saved while signed in stays local: sample data never reaches the cloud", async () => {
    const user = userEvent.setup({ delay: null });
    const { onClose } = open({ ...SAMPLE_SERVERS[0]!, tags: [...SAMPLE_SERVERS[0]!.tags] });
    await fill(user, { "Server Name": "edited sample" });
    await user.click(saveButton());
    await vi.waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(useAppStore.getState().servers[0]).toMatchObject({ id: "srv-1", name: "edited sample", status: "offline" });
    await new Promise((settle) => setTimeout(settle, 50));
    expect(cloud.upserts).toHaveLength(0);
  });

  it.each([
    ["the client library has no session", null],
    ["the client library still finds a session", { user: { id: "user-1" } }],
  ])("signed out in the store (%s), the record stays local, nothing is sent and the failure is logged", async (_, session) => {
    cloud.session = session;
    useAppStore.setState({ isAuthenticated: false });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const user = userEvent.setup({ delay: null });
    const { onClose } = open();
    await fill(user, { "Server Name": "local", "Host / IP": "10.0.0.4" });
    await user.click(saveButton());

    await vi.waitFor(() => expect(error).toHaveBeenCalledWith("Failed to sync server to cloud:", new Error("Not authenticated")));
    expect(onClose).toHaveBeenCalled();
    expect(useAppStore.getState().servers.map((s) => s.name)).toEqual(["local"]);
    expect(cloud.upserts).toHaveLength(0);
  });
});

describe("ServerEditorModal form", { timeout: 20_000 }, () => {
  it.each([
    ["", "10.0.0.1"],
    ["   ", "10.0.0.1"],
    ["web", ""],
    ["web", "  \t "],
  ])("save stays disabled for name %j and host %j", async (name, host) => {
    const user = userEvent.setup({ delay: null });
    open();
    await fill(user, { "Server Name": name, "Host / IP": host });
    expect(saveButton()).toBeDisabled();
    await user.click(saveButton());
    expect(useAppStore.getState().servers).toHaveLength(0);
  });

  it.each([
    ["", 22],
    ["0", 22],
    ["8022", 8022],
    ["70000", 70000],
  ])("port text %j gives port %i, saved as shown", async (text, port) => {
    const user = userEvent.setup({ delay: null });
    open();
    await fill(user, { "Server Name": "web", "Host / IP": "10.0.0.1" });
    setPort("2200");
    setPort(text);
    expect(field("Port")).toHaveValue(port);
    await user.click(saveButton());
    await vi.waitFor(() => expect(useAppStore.getState().servers[0]?.port).toBe(port));
  });

  it("clearing the port by keyboard puts 22 back at once", async () => {
    const user = userEvent.setup({ delay: null });
    open();
    setPort("8022");
    await user.clear(field("Port"));
    expect(field("Port")).toHaveValue(22);
  });

  it("opens with the edited server's values and never a password", () => {
    open(makeServer({ name: "api", host: "10.1.1.1", port: 0, username: "ops", environment: "staging", notes: "n" }));
    expect(screen.getByRole("heading")).toHaveTextContent("Edit Server");
    expect(field("Server Name")).toHaveValue("api");
    expect(field("Port")).toHaveValue(22);
    expect(field("Password")).toHaveValue("");
    expect(field("Notes")).toHaveValue("n");
    expect(screen.getByRole("button", { name: "Staging" })).toHaveAttribute("aria-pressed", "true");
    expect(saveButton()).toHaveTextContent("Update Server");
  });

  it("lists No Group first and then the groups in the store's order, and hides the list without groups", () => {
    open();
    const options = within(field("Group")).getAllByRole("option").map((o) => o.textContent);
    expect(options).toEqual(["No Group", "Production", "Staging"]);
  });

  it("shows no group list when there are no groups", () => {
    resetAppStore({ groups: [] });
    open();
    expect(screen.queryByLabelText("Group")).not.toBeInTheDocument();
  });

  it("Cancel and the backdrop close without saving", async () => {
    const user = userEvent.setup({ delay: null });
    const { onClose } = open();
    await fill(user, { "Server Name": "x", "Host / IP": "y" });
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await user.click(screen.getByTestId("server-editor-backdrop"));
    expect(onClose).toHaveBeenCalledTimes(2);
    await user.click(screen.getByRole("dialog"));
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(useAppStore.getState().servers).toHaveLength(0);
    expect(fakeHost.calls).toHaveLength(0);
  });
});
