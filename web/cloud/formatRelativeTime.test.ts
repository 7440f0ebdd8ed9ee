import { describe, expect, it } from "vitest";
import { formatRelativeTime } from "./formatRelativeTime";

describe("formatRelativeTime", () => {
  const now = new Date("2026-03-10T12:00:00Z");
  const ago = (ms: number) => new Date(now.getTime() - ms);
  const SECOND = 1000;
  const MINUTE = 60 * SECOND;
  const HOUR = 60 * MINUTE;
  const DAY = 24 * HOUR;

  it.each([
    ["59 s", ago(59 * SECOND), "just now"],
    ["60 s", ago(60 * SECOND), "1 min ago"],
    ["59 min", ago(59 * MINUTE), "59 min ago"],
    ["60 min", ago(60 * MINUTE), "1 hr ago"],
    ["23 h 59 min", ago(24 * HOUR - MINUTE), "23 hr ago"],
    ["24 h", ago(DAY), "1 day ago"],
    ["48 h", ago(2 * DAY), "2 days ago"],
    ["6 days 23 h", ago(7 * DAY - HOUR), "6 days ago"],
    ["in the future", new Date(now.getTime() + HOUR), "just now"],
  ])("%s ago gives %s", (_label, date, expected) => {
    expect(formatRelativeTime(date, now)).toBe(expected);
  });

  it("shows the locale date from 7 days on", () => {
    const date = ago(7 * DAY);
    expect(formatRelativeTime(date, now)).toBe(date.toLocaleDateString());
  });
});
