import { describe, expect, it } from "vitest";
import { domButtonToRdp, isExtendedKey, remotePoint, scanCodeForKey, wheelSteps } from "./rdpKeys";

describe("keyboard translation", () => {
  it.each([
    // code, set-1 make code, extended
    ["KeyA", 30, false],
    ["Enter", 28, false],
    ["NumpadEnter", 28, true],
    ["ControlLeft", 29, false],
    ["ControlRight", 29, true],
    ["AltLeft", 56, false],
    ["AltRight", 56, true],
    ["Slash", 53, false],
    ["NumpadDivide", 53, true],
    ["NumpadMultiply", 55, false],
    ["F10", 68, false],
    ["F11", 87, false],
    ["F12", 88, false],
    ["ArrowLeft", 75, true],
    ["Delete", 83, true],
    // outside the table: scan code 0, never extended
    ["MetaLeft", 0, false],
    ["Numpad5", 0, false],
    ["PrintScreen", 0, false],
    ["ContextMenu", 0, false],
    ["", 0, false],
    ["toString", 0, false],
  ])("%s → %i, extended %s", (code, scan, extended) => {
    expect(scanCodeForKey(code)).toBe(scan);
    expect(isExtendedKey(code)).toBe(extended);
  });
});

describe("mouse translation", () => {
  it.each([
    [0, 1],
    [2, 2],
    [1, 3],
    [3, 0],
    [4, 0],
    [-1, 0],
  ])("DOM button %i → %i", (dom, rdp) => {
    expect(domButtonToRdp(dom)).toBe(rdp);
  });

  it.each([
    [-100, 1],
    [-0.5, 1],
    [0, 0],
    [3, -1],
  ])("wheel delta %d → %i steps", (delta, steps) => {
    expect(wheelSteps(delta)).toBe(steps);
  });

  const remote = { width: 1280, height: 800 };
  const fullSize = { left: 10, top: 20, width: 1280, height: 800 };
  const halfSize = { left: 10, top: 20, width: 640, height: 400 };
  it.each([
    ["top-left corner", 10, 20, fullSize, { x: 0, y: 0 }],
    ["right-most displayed pixel", 10 + 1279.6, 20 + 799.6, fullSize, { x: 1279, y: 799 }],
    ["left of and above the canvas", 0, 0, fullSize, { x: 0, y: 0 }],
    ["far beyond the canvas", 5000, 5000, fullSize, { x: 1279, y: 799 }],
    ["half-size canvas doubles", 10 + 100, 20 + 50, halfSize, { x: 200, y: 100 }],
    ["half-size canvas, last pixel", 10 + 639.9, 20 + 399.9, halfSize, { x: 1279, y: 799 }],
  ])("%s", (_name, clientX, clientY, rect, point) => {
    expect(remotePoint(clientX, clientY, rect, remote)).toEqual(point);
  });

  it("a canvas without displayed area gives no point", () => {
    expect(remotePoint(5, 5, { left: 0, top: 0, width: 0, height: 400 }, remote)).toBeNull();
    expect(remotePoint(5, 5, { left: 0, top: 0, width: 400, height: 0 }, remote)).toBeNull();
  });
});
