import { describe, expect, it } from "vitest";
import { zoomedFontSize } from "./fontZoom";

describe("terminal font zoom", () => {
  it.each([
    [13, 1, 14],
    [13, -1, 12],
    [24, 1, 24],
    [8, -1, 8],
    [undefined, 1, 13],
    [undefined, -1, 11],
    [30, -1, 24],
  ] as const)("size %s zoomed by %s is %s", (current, step, expected) => {
    expect(zoomedFontSize(current, step)).toBe(expected);
  });
});
