import { describe, expect, it } from "vitest";
import { displayName, formatSize, formatTime } from "./fileDisplay";

describe("file display", () => {
  it.each([
    [0, "0 B"],
    [512, "512.0 B"],
    [1023, "1023.0 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1024 ** 5, "1024.0 TB"],
  ])("formatSize(%s) is %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it("formatTime gives a dash without a time, and month, day, hour and minute without the year", () => {
    expect(formatTime(0)).toBe("—");
    expect(formatTime(undefined)).toBe("—");
    const when = new Date(2021, 2, 7, 9, 5, 30);
    const text = formatTime(when.getTime() / 1000);
    expect(text).toBe(
      when.toLocaleString(undefined, { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" }),
    );
    expect(text).not.toContain("2021");
    expect(text).not.toContain("30");
  });

  it("shows control characters of a name as visible symbols and keeps the rest", () => {
    expect(displayName("a\nb\tc\u007f\u0001")).toBe("a\u21b5b\u2192c\u2421\u2401");
    expect(displayName("my file \uFFFD.txt")).toBe("my file \uFFFD.txt");
  });
});
