import { describe, expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { useOnboardingGate } from "./useOnboardingGate";
import { useAppStore } from "./store";

describe("onboarding gate", () => {
  it.each([
    { stored: null, signedIn: true, visible: true },
    { stored: "true", signedIn: true, visible: false },
    { stored: "true", signedIn: false, visible: true },
    { stored: "false", signedIn: true, visible: true },
    { stored: "yes", signedIn: true, visible: true },
  ])("stored $stored, signed in $signedIn: visible $visible", ({ stored, signedIn, visible }) => {
    if (stored !== null) localStorage.setItem("onboarding.completed", stored);
    useAppStore.getState().setIsAuthenticated(signedIn);
    const { result } = renderHook(() => useOnboardingGate());
    expect(result.current.visible).toBe(visible);
  });

  it("stays hidden once completed, and shows again after signing out", () => {
    useAppStore.getState().setIsAuthenticated(true);
    const { result } = renderHook(() => useOnboardingGate());
    act(() => result.current.complete());
    expect(result.current.visible).toBe(false);
    expect(localStorage.getItem("onboarding.completed")).toBe("true");
    act(() => useAppStore.getState().setIsAuthenticated(false));
    expect(result.current.visible).toBe(true);
  });
});
