import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { useAppStore } from "../../shell/store";
import { makeGroup, makeServer } from "../../test/records";
import { resetAppStore } from "../../test/store";
import type { Server, ServerGroup } from "../records";
import { setCloudRefusals } from "../../cloud/refusals";
import { giveElementsASize } from "../../test/layout";

const saveToCloud = vi.hoisted(() => vi.fn(async (_write: unknown, _failureText: string | null) => true));
vi.mock("../../cloud/cloudWrites", () => ({ saveToCloud }));

const { Sidebar } = await import("./Sidebar");

function Location() {
  return <div data-testid="location">{useLocation().pathname}</div>;
}

function renderSidebar(servers: Server[] = [], groups: ServerGroup[] = []) {
  resetAppStore({ servers, groups });
  return render(
    <MemoryRouter initialEntries={["/"]}>
      <Routes>
        <Route
          path="*"
          element={
            <>
              <Sidebar />
              <Location />
            </>
          }
        />
      </Routes>
    </MemoryRouter>,
  );
}

const state = () => useAppStore.getState();
const section = (name: string) => screen.getByRole("group", { name });
const row = (name: string) => screen.getByText(name).closest("[role=treeitem]") as HTMLElement;

/** jsdom has no layout: the test says which element lies under the pointer. */
let underPointer: Element | null = null;
beforeEach(() => {
  giveElementsASize();
  saveToCloud.mockClear();
  underPointer = null;
  document.elementsFromPoint = (() => {
    const stack: Element[] = [];
    for (let el = underPointer; el; el = el.parentElement) stack.push(el);
    return stack;
  }) as typeof document.elementsFromPoint;
});
afterEach(() => {
  document.body.style.cursor = "";
});

describe("tree", () => {
  const prod = makeGroup({ id: "g-prod", name: "Production", colour: "#FF3B5C" });
  const eu = makeGroup({ id: "g-eu", name: "Europe", orderIndex: 1, parentId: "g-prod" });

  it("shows groups with their servers, nested groups collapsed with a count, and the rest ungrouped", async () => {
    renderSidebar(
      [
        makeServer({ id: "a", name: "web-01", groupId: "g-prod", environment: "production" }),
        makeServer({ id: "b", name: "eu-01", groupId: "G-EU" }),
        makeServer({ id: "c", name: "loose" }),
      ],
      [prod, eu],
    );
    expect(within(section("Production")).getByText("web-01")).toBeInTheDocument();
    expect(within(section("Production")).getByText("PROD")).toBeInTheDocument();
    const europe = section("Europe");
    expect(within(europe).queryByText("eu-01")).toBeNull();
    expect(within(europe).getByText("1")).toBeInTheDocument();
    await userEvent.click(within(europe).getByRole("button", { expanded: false }));
    expect(within(europe).getByText("eu-01")).toBeInTheDocument();
    expect(within(section("Ungrouped")).getByText("loose")).toBeInTheDocument();
    // The header holds only its three buttons.
    expect(screen.queryByText(/^servers$/i)).toBeNull();
  });

  it.each([
    ["no servers and no groups", [], [], { ungrouped: false, empty: true }],
    ["a group without servers", [], [makeGroup()], { ungrouped: true, empty: true }],
    ["ungrouped servers only", [makeServer()], [], { ungrouped: true, empty: false }],
  ])("with %s", (_, servers, groups, shown) => {
    renderSidebar(servers, groups);
    expect(screen.queryByRole("group", { name: "Ungrouped" }) !== null).toBe(shown.ungrouped);
    expect(screen.queryByText("No servers yet") !== null).toBe(shown.empty);
  });

  it("an empty expanded group invites drops; search filters rows by name or host", async () => {
    renderSidebar([makeServer({ id: "a", name: "alpha", host: "10.1.1.1" }), makeServer({ id: "b", name: "beta", host: "db.lan" })], [makeGroup()]);
    expect(within(section("Production")).getByText("Drop servers here")).toBeInTheDocument();
    await userEvent.type(screen.getByPlaceholderText("Search servers..."), "DB.");
    expect(state().sidebarSearch).toBe("DB.");
    expect(screen.queryByText("alpha")).toBeNull();
    expect(screen.getByText("beta")).toBeInTheDocument();
  });

  it("draws only the rows in view of a large inventory, inside their group's section", async () => {
    const many = Array.from({ length: 2000 }, (_, i) => makeServer({ id: `s${i}`, name: `host-${i}`, groupId: "g-prod", orderIndex: i }));
    renderSidebar(many, [prod]);
    const drawn = within(section("Production")).getAllByRole("treeitem");
    expect(drawn.length).toBeGreaterThan(10);
    expect(drawn.length).toBeLessThan(60);
    expect(screen.queryByText("host-1999")).toBeNull();
    // Scrolling draws the rows under the new position, still inside the group's section.
    const scroller = screen.getByRole("tree").lastElementChild as HTMLElement;
    scroller.scrollTop = 28 + 1000 * 32;
    fireEvent.scroll(scroller);
    expect(within(section("Production")).getByText("host-1000")).toBeInTheDocument();
    expect(screen.queryByText("host-0")).toBeNull();
    scroller.scrollTop = 0;
    fireEvent.scroll(scroller);
    expect(within(section("Production")).getByText("host-0")).toBeInTheDocument();
    // Collapsing the group leaves its header with the count.
    await userEvent.click(within(section("Production")).getByRole("button", { expanded: true }));
    expect(screen.queryAllByRole("treeitem")).toHaveLength(0);
    expect(within(section("Production")).getByText("2000")).toBeInTheDocument();
  });

  it("click selects, double-click opens the server's screen", async () => {
    renderSidebar([makeServer({ id: "r1", name: "desk", connectionType: "rdp" })]);
    await userEvent.click(row("desk"));
    expect(state().activeServerId).toBe("r1");
    expect(row("desk")).toHaveAttribute("aria-selected", "true");
    await userEvent.dblClick(row("desk"));
    expect(screen.getByTestId("location")).toHaveTextContent("/rdp/r1");
  });

  it("footer shows the account, or the product without one; hide toggles the sidebar", async () => {
    renderSidebar();
    expect(screen.getByText("Vintral")).toBeInTheDocument();
    expect(screen.getByText("V")).toBeInTheDocument();
    act(() => state().setUserEmail("ada@example.com"));
    expect(screen.getByText("ada")).toBeInTheDocument();
    expect(screen.getByText("A")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Hide sidebar" }));
    expect(state().sidebarOpen).toBe(false);
    expect(screen.queryByRole("complementary")).toBeNull();
  });

  it("the cloud entry's dot is lit only when synced", () => {
    renderSidebar();
    expect(screen.getByTestId("cloud-sync-dot")).toHaveAttribute("data-synced", "false");
    act(() => state().setSyncStatus("synced"));
    expect(screen.getByTestId("cloud-sync-dot")).toHaveAttribute("data-synced", "true");
  });
});

describe("drag and drop", () => {
  const web = makeGroup({ id: "g-web", name: "Web" });
  const api = makeGroup({ id: "g-api", name: "Api", orderIndex: 1, parentId: "g-web" });
  const servers = () => [makeServer({ id: "s1", name: "web-01", groupId: "g-web" }), makeServer({ id: "s2", name: "loose" })];

  const press = (el: Element, x = 10, y = 10) => fireEvent.pointerDown(el, { button: 0, pointerId: 1, clientX: x, clientY: y });
  const move = (x: number, y: number) => fireEvent.pointerMove(window, { pointerId: 1, clientX: x, clientY: y, buttons: 1 });
  const release = (x: number, y: number) => fireEvent.pointerUp(window, { pointerId: 1, clientX: x, clientY: y });
  const dragLabel = (text: string) => screen.queryAllByText(text).find((el) => el.className.includes("pointer-events-none"));

  it("a press that moves 5 px or less is a click, not a drag", () => {
    renderSidebar(servers(), [web]);
    underPointer = section("Ungrouped");
    press(row("web-01"));
    move(13, 14);
    expect(dragLabel("web-01")).toBeUndefined();
    release(13, 14);
    expect(state().servers[0]!.groupId).toBe("g-web");
    expect(saveToCloud).not.toHaveBeenCalled();
  });

  it("drags a server onto a nested group, highlighting it under the pointer", async () => {
    renderSidebar(servers(), [web, api]);
    await userEvent.click(within(section("Web")).getByRole("button", { name: /Api/ }));
    underPointer = within(section("Api")).getByText("Drop servers here");
    press(row("loose"));
    move(40, 40);
    expect(dragLabel("loose")).toHaveStyle({ left: "52px", top: "52px" });
    expect(section("Api").className).toContain("outline-dashed");
    release(40, 40);
    expect(state().servers[1]!.groupId).toBe("g-api");
    expect(dragLabel("loose")).toBeUndefined();
    expect(section("Api").className).not.toContain("outline-dashed");
  });

  it("drops a server on the Ungrouped section to take it out of its group", () => {
    renderSidebar(servers(), [web]);
    underPointer = row("loose");
    press(row("web-01"));
    move(30, 30);
    release(30, 30);
    expect(state().servers[0]).not.toHaveProperty("groupId");
  });

  it("a dragged group shows the Top Level strip and moves to the top level there", async () => {
    renderSidebar([], [web, api]);
    await userEvent.click(within(section("Web")).getByRole("button", { name: /Api/ }));
    press(within(section("Api")).getByRole("button", { name: /Api/ }));
    move(30, 30);
    const strip = screen.getByText("Top Level");
    underPointer = strip;
    move(31, 31);
    release(31, 31);
    expect(state().groups[1]).not.toHaveProperty("parentId");
    expect(screen.queryByText("Top Level")).toBeNull();
  });

  it("a group dropped on its own child, or on itself, stays where it is", () => {
    renderSidebar([], [web, { ...api }]);
    for (const target of ["Api", "Web"]) {
      press(within(section("Web")).getAllByRole("button")[0]!);
      move(30, 30);
      underPointer = section(target);
      release(30, 30);
    }
    expect(state().groups).toEqual([web, api]);
    expect(saveToCloud).not.toHaveBeenCalled();
  });

  it.each([
    ["a cancelled pointer", () => fireEvent.pointerCancel(window, { pointerId: 1, clientX: 30, clientY: 30 })],
    ["a move with the button already up (released outside the window)", () => fireEvent.pointerMove(window, { pointerId: 1, clientX: 30, clientY: 30, buttons: 0 })],
    ["a release outside the window", () => release(-20, 30)],
  ])("%s ends the drag without a drop", (_, end) => {
    renderSidebar(servers(), [web]);
    underPointer = section("Ungrouped");
    press(row("web-01"));
    move(30, 30);
    end();
    expect(dragLabel("web-01")).toBeUndefined();
    release(30, 30);
    expect(state().servers[0]!.groupId).toBe("g-web");
  });
});

describe("menus", () => {
  const web = makeGroup({ id: "g-web", name: "Web" });
  const db = makeGroup({ id: "g-db", name: "DB", orderIndex: 1 });

  it("the server menu opens at the pointer and closes on scroll, outside clicks and another right-click", () => {
    renderSidebar([makeServer({ id: "v1", name: "vnc-box", connectionType: "vnc" })]);
    fireEvent.contextMenu(row("vnc-box"), { clientX: 50, clientY: 60 });
    const menu = screen.getByRole("menu", { name: "vnc-box actions" });
    expect(menu).toHaveStyle({ left: "50px", top: "60px" });
    expect(within(menu).getByText("Open VNC")).toBeInTheDocument();
    fireEvent.click(menu);
    expect(screen.getByRole("menu")).toBeInTheDocument();
    fireEvent.scroll(screen.getByRole("tree"));
    expect(screen.queryByRole("menu")).toBeNull();

    fireEvent.contextMenu(row("vnc-box"), { clientX: 50, clientY: 60 });
    fireEvent.contextMenu(row("vnc-box"), { clientX: 70, clientY: 80 });
    expect(screen.getByRole("menu")).toHaveStyle({ left: "70px" });
    fireEvent.click(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("the group menu stays open while it scrolls or a colour is picked, and moves through its entries", async () => {
    renderSidebar([], [web, db]);
    fireEvent.contextMenu(within(section("Web")).getAllByRole("button")[0]!, { clientX: 10, clientY: 10 });
    const menu = screen.getByRole("menu", { name: "Web actions" });
    fireEvent.scroll(menu);
    await userEvent.click(within(menu).getByTitle("#A78BFA"));
    expect(state().groups[0]!.colour).toBe("#A78BFA");
    expect(within(menu).getByTitle("#A78BFA")).toHaveAttribute("aria-pressed", "true");
    expect(within(menu).queryByText("Top level (no parent)")).toBeNull();

    await userEvent.click(within(menu).getByRole("menuitem", { name: "DB" }));
    expect(state().groups[0]!.parentId).toBe("g-db");
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("marks a server whose last change the cloud refused, with the reason", () => {
    setCloudRefusals([{ kind: "server", id: "bad", name: "bad-port", reason: "out of range" }]);
    renderSidebar([makeServer({ id: "bad", name: "bad-port" }), makeServer({ id: "fine", name: "fine" })]);
    expect(within(row("bad-port")).getByTestId("cloud-refusal")).toHaveAttribute("title", "Not saved to the cloud: out of range");
    expect(within(row("fine")).queryByTestId("cloud-refusal")).toBeNull();
    act(() => setCloudRefusals([]));
    expect(within(row("bad-port")).queryByTestId("cloud-refusal")).toBeNull();
  });

  it.each([
    ["names a group that does not exist", "g-gone"],
    ["names the group itself", "g-orphan"],
  ])("a group whose parent %s behaves as a top-level group: expanded, and not offered the top level", (_, parentId) => {
    renderSidebar([makeServer({ id: "o1", name: "orphan-01", groupId: "g-orphan" })], [makeGroup({ id: "g-orphan", name: "Orphan", parentId }), db]);
    const orphan = section("Orphan");
    expect(within(orphan).getByText("orphan-01")).toBeInTheDocument();
    expect(within(orphan).getAllByRole("button")[0]).toHaveAttribute("aria-expanded", "true");

    fireEvent.contextMenu(within(orphan).getAllByRole("button")[0]!, { clientX: 10, clientY: 10 });
    const menu = screen.getByRole("menu", { name: "Orphan actions" });
    expect(within(menu).queryByText("Top level (no parent)")).toBeNull();
    expect(within(menu).getByRole("menuitem", { name: "DB" })).toBeInTheDocument();
  });

  it("a lone top-level group has nowhere to move", () => {
    renderSidebar([], [web]);
    fireEvent.contextMenu(within(section("Web")).getAllByRole("button")[0]!);
    expect(screen.getByText("No other groups to move into.")).toBeInTheDocument();
  });
});

describe("group dialogs", () => {
  it("new group: submit disabled while blank, duplicate refused, the next keystroke clears the error", async () => {
    renderSidebar([], [makeGroup({ name: "web" })]);
    await userEvent.click(screen.getByRole("button", { name: "New Group" }));
    const dialog = screen.getByRole("dialog", { name: "New Group" });
    const input = within(dialog).getByPlaceholderText("e.g. Production");
    expect(input).toHaveFocus();
    expect(within(dialog).getByRole("button", { name: "Create Group" })).toBeDisabled();
    await userEvent.type(input, "WEB{Enter}");
    expect(within(dialog).getByText('A group called "WEB" already exists')).toBeInTheDocument();
    await userEvent.type(input, "2");
    expect(within(dialog).queryByText(/already exists/)).toBeNull();
    await userEvent.click(within(dialog).getByRole("button", { name: "Create Group" }));
    expect(state().groups.map((g) => g.name)).toEqual(["web", "WEB2"]);
  });

  it("rename opens with the current name and accepts a change of letter case", async () => {
    renderSidebar([], [makeGroup({ name: "web" })]);
    fireEvent.contextMenu(within(section("web")).getAllByRole("button")[0]!);
    await userEvent.click(screen.getByRole("menuitem", { name: "Rename group" }));
    const input = within(screen.getByRole("dialog", { name: "Rename Group" })).getByDisplayValue("web");
    await userEvent.clear(input);
    await userEvent.type(input, "Web{Enter}");
    expect(state().groups[0]!.name).toBe("Web");
  });
});

describe("width", () => {
  it.each([
    ["9999", "420px"],
    ["abc", "186px"],
  ])("a stored %s opens at %s", (stored, width) => {
    localStorage.setItem("vintral.sidebar.width", stored);
    renderSidebar();
    expect(screen.getByRole("complementary")).toHaveStyle({ width });
  });

  it("dragging the handle resizes within bounds and stores the width; double-click resets", () => {
    renderSidebar();
    const handle = screen.getByTitle("Drag to resize · double-click to reset");
    fireEvent.mouseDown(handle);
    expect(document.body.style.cursor).toBe("col-resize");
    fireEvent.mouseMove(window, { clientX: 300 });
    fireEvent.mouseMove(window, { clientX: 1000 });
    fireEvent.mouseUp(window);
    expect(screen.getByRole("complementary")).toHaveStyle({ width: "420px" });
    expect(localStorage.getItem("vintral.sidebar.width")).toBe("420");
    expect(document.body.style.cursor).toBe("");
    fireEvent.doubleClick(handle);
    expect(localStorage.getItem("vintral.sidebar.width")).toBe("186");
  });
});
