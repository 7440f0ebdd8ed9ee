import { describe, expect, it } from "vitest";
import { createOverlapFilter } from "./scrollbackOverlap";

function run(scrollback: string, chunks: string[], flushAtEnd = true): string[] {
  const filter = createOverlapFilter(scrollback);
  const out = chunks.flatMap((chunk) => filter.accept(chunk));
  return flushAtEnd ? [...out, ...filter.flush()] : out;
}

describe("re-attach overlap between scrollback and live output", () => {
  it.each([
    ["a new shell passes everything", "", ["$ ", "ls\r\n"], ["$ ", "ls\r\n"]],
    ["leading chunks already in the scrollback are dropped", "boot\r\nline1\r\nline2\r\n", ["line1\r\n", "line2\r\n", "line3\r\n"], ["line3\r\n"]],
    ["one duplicated chunk at the end", "one\r\ntwo\r\n", ["two\r\n", "three\r\n"], ["three\r\n"]],
    ["fresh output passes at once", "old\r\n", ["new\r\n", "old\r\n"], ["new\r\n", "old\r\n"]],
    ["a run that stops matching is written whole", "abcdef", ["cd", "XY"], ["cd", "XY"]],
  ])("%s", (_name, scrollback, chunks, expected) => {
    expect(run(scrollback, chunks)).toEqual(expected);
  });

  it("holds a possible duplicate only until the check ends", () => {
    const filter = createOverlapFilter("abcdef");
    expect(filter.accept("cd")).toEqual([]);
    expect(filter.flush()).toEqual(["cd"]);
    expect(filter.accept("ef")).toEqual(["ef"]);
  });
});
