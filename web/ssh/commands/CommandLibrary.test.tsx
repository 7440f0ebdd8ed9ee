import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { BrowserRouter, MemoryRouter, Route, Routes, useLocation } from "react-router";
import { describe, expect, it, vi } from "vitest";
import { clipboardContents } from "../../test/domStubs";
import { makeServer } from "../../test/records";
import { resetAppStore } from "../../test/store";
import { App } from "../../shell/App";
import { COMMAND_CATALOGUE, commandCategories, filterCommands } from "./commandCatalogue";
import { CommandLibrary } from "./CommandLibrary";

vi.mock("../../cloud/useAuthSync", () => ({ useAuthSync: () => {} }));
vi.mock("../../cloud/useDemoSeed", () => ({ useDemoSeed: () => {} }));

function Location() {
  return <output data-testid="location">{useLocation().pathname}</output>;
}

function renderLibrary() {
  return render(
    <MemoryRouter initialEntries={["/commands"]}>
      <Routes>
        <Route path="/commands" element={<CommandLibrary />} />
        <Route path="*" element={<Location />} />
      </Routes>
    </MemoryRouter>,
  );
}

const ids = (entries: { id: string }[]) => entries.map((e) => e.id);

describe("command catalogue", () => {
  it("offers All and the categories in order of first appearance", () => {
    expect(commandCategories(COMMAND_CATALOGUE)).toEqual(["All", "System", "Network", "Disk & Memory", "Docker", "Processes"]);
  });

  it.each([
    ["All", "", COMMAND_CATALOGUE.map((e) => e.id)],
    ["All", "docker", ["dkr-1", "dkr-2", "dkr-3"]],
    ["All", "DOCKER", ["dkr-1", "dkr-2", "dkr-3"]],
    ["Network", "docker", []],
    ["Network", "", ["net-1", "net-2", "net-3"]],
    ["All", "-h", ["disk-1"]], // in the command only
    ["All", "memory", ["disk-3"]], // in the title only; descriptions are not searched
    ["Processes", "ps -eo", ["proc-1", "proc-2"]],
  ])("category %s, search %j", (category, search, expected) => {
    expect(ids(filterCommands(COMMAND_CATALOGUE, category, search))).toEqual(expected);
  });
});

describe("CommandLibrary", () => {
  it("filters by search and category, counting the shown entries", () => {
    renderLibrary();
    expect(screen.getByTestId("command-count")).toHaveTextContent("14");
    fireEvent.change(screen.getByPlaceholderText("Search commands…"), { target: { value: "docker" } });
    const list = () => screen.getByRole("list", { name: "Commands" });
    expect(within(list()).getAllByRole("button").map((b) => b.textContent)).toEqual([
      expect.stringContaining("List Containers"),
      expect.stringContaining("Docker Stats"),
      expect.stringContaining("Prune System"),
    ]);
    expect(screen.getByTestId("command-count")).toHaveTextContent("3");

    fireEvent.click(screen.getByRole("button", { name: "Network" }));
    expect(screen.getByText("No commands found")).toBeInTheDocument();
    expect(screen.getByTestId("command-count")).toHaveTextContent("0");
    expect(screen.getByRole("heading", { name: "Network" })).toBeInTheDocument();
  });

  it("shows the selected entry and copies its command", async () => {
    renderLibrary();
    expect(screen.getByText("Select a command")).toBeInTheDocument();
    fireEvent.click(screen.getByText("Free Memory"));
    expect(screen.getByRole("heading", { name: "Free Memory" })).toBeInTheDocument();
    expect(screen.getByText("Displays total, used, and free memory in MB")).toBeInTheDocument();
    expect(screen.getByTestId("command-box")).toHaveTextContent("free -m");
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    });
    expect(clipboardContents()).toBe("free -m");
  });

  it.each([
    ["no active server", null],
    ["a deleted active server", "gone"],
  ])("Send to Terminal is disabled with %s", (_, activeServerId) => {
    resetAppStore({ servers: [makeServer({ id: "srv-1" })], activeServerId });
    renderLibrary();
    fireEvent.click(screen.getByText("Disk Usage"));
    expect(screen.getByRole("button", { name: "Send to Terminal" })).toBeDisabled();
    expect(screen.getByText("No active server — select one from the sidebar first")).toBeInTheDocument();
  });

  it("Send to Terminal opens the active server's terminal", () => {
    resetAppStore({ servers: [makeServer({ id: "srv-1", name: "web1", host: "10.0.0.5" })], activeServerId: "srv-1" });
    renderLibrary();
    fireEvent.click(screen.getByText("Disk Usage"));
    expect(screen.getByText("web1")).toBeInTheDocument();
    expect(screen.getByText("10.0.0.5")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Send to Terminal" }));
    expect(screen.getByTestId("location")).toHaveTextContent("/terminal/srv-1");
  });

  it("the sidebar's Command Library entry lands here", () => {
    window.history.replaceState(null, "", "/");
    render(
      <BrowserRouter>
        <App />
      </BrowserRouter>,
    );
    fireEvent.click(screen.getByText("Command Library"));
    expect(window.location.pathname).toBe("/commands");
    expect(screen.getByPlaceholderText("Search commands…")).toBeInTheDocument();
  });
});
