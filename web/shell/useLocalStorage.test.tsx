import { describe, expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { useLocalStorage } from "./useLocalStorage";
import { makeStorageUnreachable, makeStorageWritesFail } from "../test/storageFaults";

const KEY = "win.terminal.fontSize";

function storageEvent(key: string | null, newValue: string | null) {
  act(() => {
    window.dispatchEvent(new StorageEvent("storage", { key, newValue, storageArea: localStorage }));
  });
}

describe("useLocalStorage reading", () => {
  it.each([
    { case: "a missing key", stored: null, expected: 13 },
    { case: "a JSON number", stored: "16", expected: 16 },
    { case: "JSON of another type", stored: '"large"', expected: "large" },
    { case: "a bare word", stored: "large", expected: 13 },
    { case: "an empty text", stored: "", expected: 13 },
  ])("gives $expected for $case", ({ stored, expected }) => {
    if (stored !== null) localStorage.setItem(KEY, stored);
    const { result } = renderHook(() => useLocalStorage<unknown>(KEY, 13));
    expect(result.current[0]).toEqual(expected);
  });

  it("gives the default when storage cannot be reached", () => {
    localStorage.setItem(KEY, "16");
    makeStorageUnreachable();
    const { result } = renderHook(() => useLocalStorage(KEY, 13));
    expect(result.current[0]).toBe(13);
    act(() => result.current[1](18));
    expect(result.current[0]).toBe(18);
  });
});

describe("useLocalStorage writing", () => {
  it("updates the caller at once and stores JSON text", () => {
    const { result } = renderHook(() => useLocalStorage(KEY, { size: 13 }));
    act(() => result.current[1]({ size: 15 }));
    expect(result.current[0]).toEqual({ size: 15 });
    expect(localStorage.getItem(KEY)).toBe('{"size":15}');
  });

  it("keeps the new value in memory when the write fails", () => {
    makeStorageWritesFail();
    const { result } = renderHook(() => useLocalStorage(KEY, 13));
    act(() => result.current[1](20));
    expect(result.current[0]).toBe(20);
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it("is not seen by a second mounted caller of the key until it mounts again", () => {
    const first = renderHook(() => useLocalStorage(KEY, 13));
    const second = renderHook(() => useLocalStorage(KEY, 13));
    act(() => first.result.current[1](21));
    expect(second.result.current[0]).toBe(13);
    second.unmount();
    expect(renderHook(() => useLocalStorage(KEY, 13)).result.current[0]).toBe(21);
  });
});

describe("useLocalStorage notifications from other windows", () => {
  it("follows valid new values of its own key only", () => {
    const { result } = renderHook(() => useLocalStorage<unknown>(KEY, 13));
    storageEvent("win.terminal.theme", "99");
    expect(result.current[0]).toBe(13);
    storageEvent(KEY, "17");
    expect(result.current[0]).toBe(17);
  });

  it.each([
    { case: "a removal", newValue: null },
    { case: "an unparsable value", newValue: "{oops" },
  ])("ignores $case", ({ newValue }) => {
    localStorage.setItem(KEY, "16");
    const { result } = renderHook(() => useLocalStorage<unknown>(KEY, 13));
    storageEvent(KEY, newValue);
    expect(result.current[0]).toBe(16);
  });
});
