import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { useAppStore } from "../../shell/store";
import { giveElementsASize } from "../../test/layout";
import { makeServer } from "../../test/records";
import { resetAppStore } from "../../test/store";
import type { Server } from "../records";

const saveToCloud = vi.hoisted(() => vi.fn(async (_write: unknown, _failureText: string | null) => true));
vi.mock("../../cloud/cloudWrites", () => ({ saveToCloud }));

const { FleetOverview } = await import("./FleetOverview");

function Location() {
  return <div data-testid="location">{useLocation().pathname}</div>;
}

function renderFleet(servers: Server[]) {
  resetAppStore({ servers });
  return render(
    <MemoryRouter initialEntries={["/"]}>
      <Routes>
        <Route
          path="*"
          element={
            <>
              <FleetOverview />
              <Location />
            </>
          }
        />
      </Routes>
    </MemoryRouter>,
  );
}

const card = (name: string) => screen.getByRole("article", { name });
const location = () => screen.getByTestId("location").textContent;

beforeEach(() => giveElementsASize(1100, 700));

describe("fleet overview", () => {
  it("with no servers shows the empty state and an export that does nothing", async () => {
    const createObjectURL = vi.fn();
    URL.createObjectURL = createObjectURL;
    renderFleet([]);
    expect(screen.getByText("No servers yet")).toBeInTheDocument();
    const exportButton = screen.getByRole("button", { name: /Export/ });
    expect(exportButton).toBeDisabled();
    expect(exportButton).toHaveAttribute("title", "No servers to export");
    await userEvent.click(exportButton);
    expect(createObjectURL).not.toHaveBeenCalled();
    await userEvent.click(screen.getAllByRole("button", { name: /Add Server/ })[1]!);
    expect(screen.getByRole("dialog", { name: "Add Server" })).toBeInTheDocument();
  });

  it("counts servers by status and offers quick buttons by connection type", async () => {
    renderFleet([
      makeServer({ id: "s", name: "shell", status: "online" }),
      makeServer({ id: "v", name: "viewer", connectionType: "vnc", status: "warning" }),
      makeServer({ id: "r", name: "desk", connectionType: "rdp", port: 3389 }),
      makeServer({ id: "x", name: "odd", connectionType: "telnet" as Server["connectionType"] }),
    ]);
    expect(screen.getByTestId("fleet-count-total")).toHaveTextContent("4");
    expect(screen.getByTestId("fleet-count-online")).toHaveTextContent("1");
    expect(screen.getByTestId("fleet-count-warning")).toHaveTextContent("1");
    expect(screen.getByRole("button", { name: /Export/ })).toHaveAttribute("title", "Export servers to JSON");
    const buttons = (name: string) => within(card(name)).queryAllByRole("button").map((b) => b.textContent);
    expect(buttons("shell")).toEqual(["Terminal", "Dashboard", "Files"]);
    expect(buttons("viewer")).toEqual(["VNC"]);
    expect(buttons("desk")).toEqual(["RDP"]);
    expect(buttons("odd")).toEqual([]);
    expect(within(card("desk")).getByText("10.0.0.5:3389")).toBeInTheDocument();

    await userEvent.click(within(card("shell")).getByRole("button", { name: "Files" }));
    expect(location()).toBe("/files/s");
    await userEvent.click(card("desk"));
    expect(location()).toBe("/rdp/r");
    await userEvent.click(card("odd"));
    expect(location()).toBe("/terminal/x");
  });

  it("the card menu opens on right-click with the Open entry of the type, edits and deletes", async () => {
    renderFleet([makeServer({ id: "v", name: "viewer", connectionType: "vnc" }), makeServer({ id: "x", name: "odd", connectionType: "telnet" as Server["connectionType"] })]);
    const menuEntries = () => within(screen.getByRole("menu")).getAllByRole("menuitem").map((item) => item.textContent?.trim());

    await userEvent.pointer({ keys: "[MouseRight]", target: card("odd") });
    expect(menuEntries()).toEqual(["Edit Server", "Delete"]);
    await userEvent.pointer({ keys: "[MouseRight]", target: card("viewer") });
    expect(menuEntries()).toEqual(["Open VNC", "Edit Server", "Delete"]);
    await userEvent.click(screen.getByRole("menuitem", { name: /Open VNC/ }));
    expect(location()).toBe("/vnc/v");
    expect(screen.queryByRole("menu")).toBeNull();

    await userEvent.pointer({ keys: "[MouseRight]", target: card("viewer") });
    await userEvent.click(screen.getByRole("menuitem", { name: /Edit Server/ }));
    expect(screen.getByRole("dialog", { name: "Edit Server" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));

    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    await userEvent.pointer({ keys: "[MouseRight]", target: card("viewer") });
    await userEvent.click(screen.getByRole("menuitem", { name: /Delete/ }));
    expect(confirm).toHaveBeenCalledWith('Delete server "viewer"? This cannot be undone.');
    await act(async () => {});
    expect(useAppStore.getState().servers.map((s) => s.id)).toEqual(["x"]);
    expect(screen.queryByRole("article", { name: "viewer" })).toBeNull();
  });

  it("draws only the cards in view of a large fleet", () => {
    renderFleet(Array.from({ length: 3000 }, (_, i) => makeServer({ id: `s${i}`, name: `host-${i}` })));
    const drawn = screen.getAllByRole("article").length;
    expect(drawn).toBeGreaterThan(8);
    expect(drawn).toBeLessThan(100);
    expect(screen.getByTestId("fleet-count-total")).toHaveTextContent("3000");
  });
});
