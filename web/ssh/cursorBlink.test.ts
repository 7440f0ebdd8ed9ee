import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BLINK_HALF_MS, BLINK_TIMEOUT_MS, CURSOR_OFF_CLASS, startCursorBlink } from "./cursorBlink";

describe("cursor blink", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const setUp = () => {
    const view = document.createElement("div");
    const blink = startCursorBlink(view, () => Date.now());
    const off = () => view.classList.contains(CURSOR_OFF_CLASS);
    return { blink, off };
  };

  it("turns the cursor off and on every half period", () => {
    const { blink, off } = setUp();
    blink.restart();
    const seen = [off()];
    for (let i = 0; i < 4; i++) {
      vi.advanceTimersByTime(BLINK_HALF_MS);
      seen.push(off());
    }
    expect(seen).toEqual([false, true, false, true, false]);
  });

  it("shows the cursor at once on a key and blinks on from there", () => {
    const { blink, off } = setUp();
    blink.restart();
    vi.advanceTimersByTime(BLINK_HALF_MS);
    expect(off()).toBe(true);
    vi.advanceTimersByTime(BLINK_HALF_MS - 1);
    blink.restart();
    expect(off()).toBe(false);
    vi.advanceTimersByTime(BLINK_HALF_MS - 1);
    expect(off()).toBe(false); // a full half period from the key, not from the old phase
    vi.advanceTimersByTime(1);
    expect(off()).toBe(true);
  });

  it("stops with the cursor on once nothing was typed for the timeout, leaving no timer", () => {
    const { blink, off } = setUp();
    blink.restart();
    vi.advanceTimersByTime(BLINK_TIMEOUT_MS + BLINK_HALF_MS);
    expect(off()).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
    blink.restart();
    vi.advanceTimersByTime(BLINK_HALF_MS);
    expect(off()).toBe(true);
    blink.stop();
    expect(off()).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });
});
