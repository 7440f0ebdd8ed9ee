import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../shell/store";
import { resetAppStore } from "../../test/store";
import { decodeImportText, MAX_IMPORT_FILE_BYTES, parseImportFile } from "./parseImportFile";

const saveToCloud = vi.hoisted(() => vi.fn(async (_write: unknown, _failureText: string | null) => true));
vi.mock("../../cloud/cloudWrites", () => ({ saveToCloud }));

const { ImportDialog } = await import("./ImportDialog");

const CONFIG = "Host web\n  HostName 10.0.0.5\n  User deploy\nHost db\n  HostName db.lan\nHost a\nHost b\nHost c\nHost d\nHost e\n";

beforeEach(() => saveToCloud.mockClear());

function renderDialog() {
  const onClose = vi.fn();
  render(<ImportDialog isOpen onClose={onClose} />);
  return onClose;
}

const pick = (content: string | File, name = "config") =>
  userEvent.upload(screen.getByTestId("import-file"), content instanceof File ? content : new File([content], name), { applyAccept: false });

describe("import dialog", () => {
  it("previews a file with its warnings, imports the selection and closes when done", async () => {
    resetAppStore({ isAuthenticated: true, userId: "u" });
    saveToCloud.mockImplementation(async (write: unknown) => (write as { server?: { name: string } } | undefined)?.server?.name !== "web");
    const onClose = renderDialog();
    await userEvent.click(screen.getByRole("button", { name: /SSH Config/ }));
    // On the source's button and in the footer.
    expect(screen.getAllByText("SSH Config File (config)")).toHaveLength(2);
    await pick(CONFIG);

    expect(await screen.findByText(/PREVIEW · 7 SERVERS FOUND/)).toBeInTheDocument();
    expect(screen.getByText("deploy@10.0.0.5:22")).toBeInTheDocument();
    expect(screen.getByText("· db: no User specified")).toBeInTheDocument();
    expect(screen.getByText("· …and 1 more")).toBeInTheDocument();
    expect(screen.getByText("7 of 7 selected")).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "Deselect All" }));
    expect(screen.getByRole("button", { name: "Import 0" })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "Select All" }));
    await userEvent.click(screen.getAllByRole("checkbox")[1]!);
    await userEvent.click(screen.getByRole("button", { name: "Import 6" }));

    await waitFor(() => expect(screen.getByTestId("import-count")).toHaveTextContent("6 imported"));
    expect(screen.getByRole("alert")).toHaveTextContent("1 of them did not reach the cloud yet");
    expect(useAppStore.getState().servers.map((s) => s.name)).toEqual(["web", "a", "b", "c", "d", "e"]);
    await userEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    ["a format error as it is", "mRemoteNG", "<Connections>", "File format not recognised."],
    ["a file without servers", "SSH Config", "# nothing\n", "No servers found in the file."],
    ["an empty own export", "Vintral JSON", "[]", "No servers found in the file."],
  ])("shows %s and stays on the sources", async (_, source, text, message) => {
    renderDialog();
    await userEvent.click(screen.getByRole("button", { name: new RegExp(source) }));
    await pick(text);
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(screen.getByText("SELECT SOURCE")).toBeInTheDocument();
  });

  it("an unexpected failure shows its message after the fixed text; Back and closing reset the dialog", async () => {
    const onClose = renderDialog();
    await userEvent.click(screen.getByRole("button", { name: /SSH Config/ }));
    const unreadable = new File(["x"], "config");
    unreadable.arrayBuffer = () => Promise.reject(new Error("read error"));
    await pick(unreadable);
    expect(await screen.findByRole("alert")).toHaveTextContent("Failed to parse file: read error");

    await pick(CONFIG);
    await screen.findByText(/SERVERS FOUND/);
    await userEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(screen.getByRole("button", { name: /^MobaXterm/ })).toHaveAttribute("aria-pressed", "true");
    await userEvent.click(screen.getByTestId("import-backdrop"));
    expect(onClose).toHaveBeenCalled();
  });
});

describe("reading the file", () => {
  it("decodes UTF-16 with a byte-order mark either way round, and UTF-8 without its mark", () => {
    const le = new Uint8Array([0xff, 0xfe, 0x48, 0x00, 0x69, 0x00]);
    const be = new Uint8Array([0xfe, 0xff, 0x00, 0x48, 0x00, 0x69]);
    const utf8 = new Uint8Array([0xef, 0xbb, 0xbf, 0x48, 0x69]);
    expect([le, be, utf8].map(decodeImportText)).toEqual(["Hi", "Hi", "Hi"]);
  });

  it("refuses a file over 5 MiB as not recognised", async () => {
    const big = new Blob([new Uint8Array(MAX_IMPORT_FILE_BYTES + 1)]);
    await expect(parseImportFile("sshConfig", big)).rejects.toThrow("File format not recognised.");
    await act(async () => {});
  });

  it("reads a UTF-16 mRemoteNG export", async () => {
    const xml = '<?xml version="1.0" encoding="utf-16"?><Connections><Node Name="w" Type="Connection" Protocol="SSH2" Hostname="h.lan" Username="u"/></Connections>';
    const bytes = new Uint8Array(2 + xml.length * 2);
    bytes.set([0xff, 0xfe]);
    for (let i = 0; i < xml.length; i++) bytes[2 + i * 2] = xml.charCodeAt(i);
    const result = await parseImportFile("mremoteng", new Blob([bytes]));
    expect(result.servers.map((s) => s.host)).toEqual(["h.lan"]);
  });
});
