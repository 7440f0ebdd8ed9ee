import { describe, expect, it } from "vitest";
import { createAttachSeam, isSeamMarker } from "./scrollbackOverlap";

type Step = { chunk: string } | "seam" | { opened: string } | "giveUp";

/** Runs the steps in arrival order and returns what is written, the scrollback included. */
function run(steps: Step[]): string {
  const seam = createAttachSeam();
  let written = "";
  for (const step of steps) {
    if (step === "seam") written += seam.seam().join("");
    else if (step === "giveUp") written += seam.giveUp().join("");
    else if ("chunk" in step) written += seam.chunk(step.chunk).join("");
    else written += step.opened + seam.opened(step.opened).join("");
  }
  return written;
}

describe("re-attach seam between scrollback and live output", () => {
  it.each<[string, Step[], string]>([
    ["a new shell: chunks held until the answer, then live", [{ chunk: "$ " }, { opened: "" }, { chunk: "ls\r\n" }], "$ ls\r\n"],
    [
      "chunks before the marker are in the scrollback and are dropped",
      [{ chunk: "step 2\r\n" }, "seam", { chunk: "step 3\r\n" }, { opened: "step 1\r\nstep 2\r\n" }, { chunk: "step 4\r\n" }],
      "step 1\r\nstep 2\r\nstep 3\r\nstep 4\r\n",
    ],
    [
      "the marker after the answer: held until it comes",
      [{ opened: "old\r\n$ " }, { chunk: "$ " }, "seam", { chunk: "$ " }, { chunk: "new\r\n" }],
      "old\r\n$ $ new\r\n",
    ],
    [
      "a fresh line equal to the end of the scrollback is still shown",
      [{ opened: "done\r\n$ " }, "seam", { chunk: "\r\n$ " }],
      "done\r\n$ \r\n$ ",
    ],
    [
      "no marker from the host: the held chunks are written rather than lost",
      [{ opened: "abc" }, { chunk: "c" }, { chunk: "d" }, "giveUp", { chunk: "e" }],
      "abccde",
    ],
    [
      "another view's later marker changes nothing",
      [{ opened: "abc" }, "seam", { chunk: "d" }, "seam", { chunk: "e" }],
      "abcde",
    ],
    ["an empty scrollback with a marker after the answer", [{ opened: "" }, { chunk: "a" }, "seam", { chunk: "b" }], "ab"],
  ])("%s", (_name, steps, expected) => {
    expect(run(steps)).toBe(expected);
  });

  it("tells the marker from output", () => {
    expect(isSeamMarker({ seam: true })).toBe(true);
    expect(isSeamMarker('{"seam":true}')).toBe(false);
    expect(isSeamMarker(null)).toBe(false);
    expect(isSeamMarker({ seam: 1 })).toBe(false);
  });
});
