import { describe, expect, it } from "vitest";
import { findDropTarget } from "./dropTarget";
import { groupMenuHeight, parseSidebarWidth, placeMenu } from "./layout";

describe("stored sidebar width", () => {
  it.each([
    [null, 186],
    ["", 186],
    ["abc", 186],
    ["0", 186],
    ["-5", 186],
    ["9999", 420],
    ["100", 160],
    ["250", 250],
  ])("%j opens at %i", (stored, width) => {
    expect(parseSidebarWidth(stored)).toBe(width);
  });
});

describe("menu placement", () => {
  const view = { width: 800, height: 600 };
  const menu = { width: 200, height: 124 };

  it.each([
    ["at the pointer", 100, 100, { left: 100, top: 100 }],
    ["pushed in from the right and bottom edges", 790, 590, { left: 592, top: 468 }],
    ["at least 8 px from the left and top", 2, 3, { left: 8, top: 8 }],
  ])("%s", (_, x, y, placed) => {
    expect(placeMenu(x, y, menu, view)).toEqual(placed);
  });

  it("sizes the group menu by its entries between 60 and 400 px", () => {
    expect([0, 2, 10, 30].map(groupMenuHeight)).toEqual([60, 72, 296, 400]);
  });
});

describe("findDropTarget", () => {
  document.body.innerHTML = `
    <div id="tree" data-drop-root="true">
      <div id="outer" data-drop-group-id="g1" data-drop-group-name="Outer">
        <span id="outer-row">row</span>
        <div id="inner" data-drop-group-id="g2" data-drop-group-name="Inner"><span id="inner-row">row</span></div>
      </div>
      <div id="ungrouped"><span id="ungrouped-row">row</span></div>
    </div>
    <div id="elsewhere"></div>`;
  const at = (...ids: string[]) => findDropTarget(ids.map((id) => document.getElementById(id)!));

  it.each([
    ["the innermost group section", ["inner-row", "inner", "outer", "tree"], { kind: "group", id: "g2", name: "Inner" }],
    ["a row of the outer group", ["outer-row", "outer"], { kind: "group", id: "g1", name: "Outer" }],
    ["the Ungrouped section as the root", ["ungrouped-row", "ungrouped", "tree"], { kind: "root" }],
    ["the first element that yields a target", ["elsewhere", "outer-row"], { kind: "group", id: "g1", name: "Outer" }],
    ["nothing outside the sidebar", ["elsewhere"], null],
  ])("finds %s", (_, ids, target) => {
    expect(at(...ids)).toEqual(target);
  });
});
