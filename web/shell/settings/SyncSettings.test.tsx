import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../store";
import { resetAppStore } from "../../test/store";

const actions = vi.hoisted(() => ({ signOutThisInstallation: vi.fn() }));
vi.mock("../../cloud/accountActions", () => actions);

const { SyncSettings } = await import("./SyncSettings");

describe("SyncSettings account", () => {
  beforeEach(() => {
    actions.signOutThisInstallation.mockReset();
  });

  it.each([
    { isAuthenticated: false, userEmail: "a@b.c", shown: "Not signed in", signOut: false },
    { isAuthenticated: true, userEmail: null, shown: "—", signOut: true },
    { isAuthenticated: true, userEmail: "ops@example.com", shown: "ops@example.com", signOut: true },
  ])("signed in $isAuthenticated with $userEmail shows $shown", ({ isAuthenticated, userEmail, shown, signOut }) => {
    resetAppStore({ isAuthenticated, userEmail });
    render(<SyncSettings />);
    expect(screen.getByText(shown)).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Sign Out" }) !== null).toBe(signOut);
  });

  it.each([
    { confirmed: false, fails: false, calls: 0, signedIn: true, alerted: null },
    { confirmed: true, fails: false, calls: 1, signedIn: false, alerted: null },
    { confirmed: true, fails: true, calls: 1, signedIn: true, alerted: "Sign out failed: network down" },
  ])("confirmed $confirmed, failing $fails", async ({ confirmed, fails, calls, signedIn, alerted }) => {
    resetAppStore({ isAuthenticated: true, userEmail: "ops@example.com" });
    vi.spyOn(window, "confirm").mockReturnValue(confirmed);
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    actions.signOutThisInstallation.mockImplementation(async () => {
      if (fails) throw new Error("network down");
      useAppStore.getState().setIsAuthenticated(false);
    });
    render(<SyncSettings />);
    fireEvent.click(screen.getByRole("button", { name: "Sign Out" }));
    await waitFor(() => expect(window.confirm).toHaveBeenCalledWith("Sign out of Vintral Cloud?"));
    await waitFor(() => expect(actions.signOutThisInstallation).toHaveBeenCalledTimes(calls));
    await waitFor(() => expect(useAppStore.getState().isAuthenticated).toBe(signedIn));
    if (alerted) await waitFor(() => expect(alert).toHaveBeenCalledWith(alerted));
    else expect(alert).not.toHaveBeenCalled();
  });

  it("stores the sync choices", () => {
    render(<SyncSettings />);
    fireEvent.change(screen.getByLabelText("Sync Frequency"), { target: { value: "5min" } });
    fireEvent.change(screen.getByLabelText("Conflict Resolution"), { target: { value: "ask" } });
    expect(localStorage.getItem("settings.syncFrequency")).toBe('"5min"');
    expect(localStorage.getItem("settings.conflictResolution")).toBe('"ask"');
  });
});
