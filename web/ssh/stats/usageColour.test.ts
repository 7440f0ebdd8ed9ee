import { describe, expect, it } from "vitest";
import { diskColour, usageColour } from "./usageColour";

describe("usage colours", () => {
  it.each([
    [0, "var(--green)"],
    [70, "var(--green)"],
    [70.5, "var(--amber)"],
    [90, "var(--amber)"],
    [90.1, "var(--red)"],
    [250, "var(--red)"],
  ])("usageColour(%s) is %s", (percent, colour) => {
    expect(usageColour(percent)).toBe(colour);
  });

  it.each([
    [70, "var(--green)"],
    [85, "var(--amber)"],
    [86, "var(--red)"],
  ])("diskColour(%s) is %s", (percent, colour) => {
    expect(diskColour(percent)).toBe(colour);
  });
});
