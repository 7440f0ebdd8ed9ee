import { describe, expect, it } from "vitest";
import { formatBytes } from "./formatBytes";

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1, "1.0 B"],
    [512, "512.0 B"],
    [1023, "1023.0 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1_048_575, "1024.0 KB"], // the unit is chosen before rounding
    [1_048_576, "1.0 MB"],
    [1_572_864, "1.5 MB"],
    [1024 ** 3, "1.0 GB"],
    [1024 ** 4 * 3, "3.0 TB"],
    [1024 ** 5, "1024.0 TB"],
    [1024 ** 6, "1048576.0 TB"],
    // Never a unit past the table's ends.
    [0.5, "0.5 B"],
    [-1, "0 B"],
    [Number.NaN, "0 B"],
  ])("%s → %s", (n, text) => {
    expect(formatBytes(n)).toBe(text);
  });
});
