import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { SshKeysSettings } from "./SshKeysSettings";

const KEY = "settings.sshKeys";
const entry = (id: string, name: string, created: string | number) => ({ id, name, keyType: "ed25519", fingerprint: `SHA256:${id}`, created });

describe("SshKeysSettings", () => {
  it("deleting the only entry shows the empty state", () => {
    localStorage.setItem(KEY, JSON.stringify([entry("k1", "laptop", "2024-03-05T10:00:00Z")]));
    render(<SshKeysSettings />);
    expect(screen.getByText("laptop")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Delete laptop" }));
    expect(screen.getByText("No SSH keys")).toBeInTheDocument();
    expect(screen.getByText("Generate or import a key to get started.")).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual([]);
  });

  it("deletes every entry with the id and keeps the others in order, with dates from text or milliseconds", () => {
    const when = Date.UTC(2023, 0, 15, 12);
    const entries = [entry("a", "first", when), entry("b", "second", "2024-06-01T12:00:00Z"), entry("a", "again", when), entry("c", "third", "not a date")];
    localStorage.setItem(KEY, JSON.stringify(entries));
    render(<SshKeysSettings />);
    const rows = screen.getAllByRole("row").slice(1);
    expect(within(rows[0]!).getByText(new Date(when).toLocaleDateString())).toBeInTheDocument();
    expect(within(rows[3]!).getByText("not a date")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Delete first" }));
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual([entries[1], entries[3]]);
    expect(screen.getAllByRole("row").slice(1).map((row) => (row as HTMLTableRowElement).cells[0]!.textContent)).toEqual(["second", "third"]);
  });

  it("shows a stored value that is not a list as no keys", () => {
    localStorage.setItem(KEY, '{"k1": "x"}');
    render(<SshKeysSettings />);
    expect(screen.getByText("No SSH keys")).toBeInTheDocument();
  });

  it.each([
    ["Generate", "Key generation will be wired to KeychainService in a future update."],
    ["Import", "Key import will be wired to KeychainService in a future update."],
  ])("%s shows its message", (button, message) => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    render(<SshKeysSettings />);
    fireEvent.click(screen.getByRole("button", { name: button }));
    expect(alert).toHaveBeenCalledWith(message);
  });
});
