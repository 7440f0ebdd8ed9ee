import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { TabContextMenu } from "./TabContextMenu";

function renderMenu(x: number, y: number) {
  const handlers = {
    onClose: vi.fn(),
    onDuplicate: vi.fn(),
    onReconnect: vi.fn(),
    onCloseOthers: vi.fn(),
    onCloseAll: vi.fn(),
    onHide: vi.fn(),
  };
  render(
    <div>
      <p>page behind</p>
      <TabContextMenu x={x} y={y} {...handlers} />
    </div>,
  );
  return handlers;
}

describe("TabContextMenu", () => {
  it.each([
    { x: 1090, y: 20, left: 892, top: 20 },
    { x: 3, y: 3, left: 8, top: 8 },
    { x: 500, y: 790, left: 500, top: 622 },
  ])("at ($x, $y) in a 1100 x 800 window sits at ($left, $top)", ({ x, y, left, top }) => {
    vi.stubGlobal("innerWidth", 1100);
    vi.stubGlobal("innerHeight", 800);
    renderMenu(x, y);
    const menu = screen.getByRole("menu");
    expect(menu.style.left).toBe(`${left}px`);
    expect(menu.style.top).toBe(`${top}px`);
  });

  it("lists its items in order", () => {
    renderMenu(10, 10);
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual([
      "Close",
      "Duplicate",
      "Reconnect",
      "Close Others",
      "Close All",
    ]);
  });

  it.each([
    { event: "a press outside", act: () => fireEvent.mouseDown(screen.getByText("page behind")) },
    { event: "a scroll outside", act: () => fireEvent.scroll(screen.getByText("page behind")) },
    { event: "a window resize", act: () => fireEvent(window, new Event("resize")) },
  ])("hides on $event", ({ act: happen }) => {
    const { onHide } = renderMenu(10, 10);
    act(happen);
    expect(onHide).toHaveBeenCalled();
  });

  it("hears an outside press even when the page stops it", () => {
    const { onHide } = renderMenu(10, 10);
    const behind = screen.getByText("page behind");
    behind.addEventListener("mousedown", (event) => event.stopPropagation());
    fireEvent.mouseDown(behind);
    expect(onHide).toHaveBeenCalled();
  });

  it("keeps presses, clicks and right-clicks inside to itself", () => {
    const pageClick = vi.fn();
    document.addEventListener("click", pageClick);
    const { onHide } = renderMenu(10, 10);
    const menu = screen.getByRole("menu");
    fireEvent.mouseDown(menu);
    fireEvent.click(menu);
    const rightClickShown = fireEvent.contextMenu(menu);
    document.removeEventListener("click", pageClick);

    expect(onHide).not.toHaveBeenCalled();
    expect(pageClick).not.toHaveBeenCalled();
    expect(rightClickShown).toBe(false);
  });

  it.each([
    ["Close", "onClose"],
    ["Duplicate", "onDuplicate"],
    ["Reconnect", "onReconnect"],
    ["Close Others", "onCloseOthers"],
    ["Close All", "onCloseAll"],
  ] as const)("%s hides the menu and runs its action", async (label, handler) => {
    const handlers = renderMenu(10, 10);
    fireEvent.click(screen.getByRole("menuitem", { name: label }));
    expect(handlers.onHide).toHaveBeenCalledOnce();
    expect(handlers[handler]).toHaveBeenCalledOnce();
  });
});
