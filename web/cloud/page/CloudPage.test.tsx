import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../shell/store";
import { makeServer } from "../../test/records";
import { CloudPage } from "./CloudPage";

const actions = vi.hoisted(() => ({
  signOutThisInstallation: vi.fn(),
  deleteAccount: vi.fn(),
  exportUserData: vi.fn(),
  clearLocalCache: vi.fn(),
}));
vi.mock("../accountActions", () => actions);

function signIn(email = "ada@example.com") {
  act(() => {
    useAppStore.getState().setIsAuthenticated(true);
    useAppStore.getState().setUserEmail(email);
  });
}

beforeEach(() => {
  vi.spyOn(window, "alert").mockImplementation(() => {});
  for (const fn of Object.values(actions)) fn.mockReset();
});

describe("Cloud page", () => {
  it.each([
    { signedIn: false, email: null },
    { signedIn: true, email: "" },
    { signedIn: false, email: "ada@example.com" },
  ])("signed in $signedIn with e-mail '$email' shows only the sign-in card", ({ signedIn, email }) => {
    useAppStore.setState({ isAuthenticated: signedIn, userEmail: email });
    render(<CloudPage />);
    expect(screen.getByText("Vintral Cloud")).toBeInTheDocument();
    expect(screen.queryByText("Account & Sync")).toBeNull();
  });

  it("shows the avatar letter in upper case, zero counters and this PC while nothing is set", () => {
    signIn("ada@example.com");
    render(<CloudPage />);
    expect(screen.getByText("A")).toBeInTheDocument();
    for (const label of ["Commands", "SSH Keys", "Sessions", "Servers"]) {
      expect(within(screen.getByTestId(`counter-${label}`)).getByText("0")).toBeInTheDocument();
    }
    const [row] = screen.getAllByTestId("device-row");
    expect(row).toHaveTextContent("This PC");
    expect(row).toHaveTextContent("Active now");
    expect(row).toHaveTextContent("This Device");
    expect(within(row!).queryByTitle("Remove device")).toBeNull();
  });

  it("tags servers by environment in the inspector and hides it on request, remembering that", () => {
    signIn();
    useAppStore.getState().setServers([
      makeServer({ id: "a", name: "stage", environment: "staging" }),
      makeServer({ id: "b", name: "bare", environment: undefined as never }),
    ]);
    const { unmount } = render(<CloudPage />);
    const rows = screen.getAllByTestId("fleet-row");
    expect(rows.map((r) => r.textContent)).toEqual(["stageSTAG", "bareOTHE"]);
    fireEvent.click(screen.getByTitle("Hide inspector"));
    expect(screen.queryByTestId("cloud-inspector")).toBeNull();
    unmount();
    render(<CloudPage />);
    expect(screen.queryByTestId("cloud-inspector")).toBeNull();
    expect(screen.getByTitle("Show inspector")).toBeInTheDocument();
  });

  it("states no end-to-end encryption or cipher", () => {
    signIn();
    render(<CloudPage />);
    expect(document.body.textContent).not.toMatch(/end-to-end|AES-256|TLS 1\.3/i);
    expect(screen.getByText("Passwords stay on this device")).toBeInTheDocument();
  });
});

describe("sign-out", () => {
  it.each([
    { confirmed: false, fails: false, called: false, signedIn: true, alerted: null },
    { confirmed: true, fails: true, called: true, signedIn: true, alerted: "Sign out failed: network down" },
  ])("confirmed $confirmed, failing $fails", async ({ confirmed, fails, called, signedIn, alerted }) => {
    signIn();
    vi.spyOn(window, "confirm").mockReturnValue(confirmed);
    actions.signOutThisInstallation.mockImplementation(async () => {
      if (fails) throw new Error("network down");
    });
    render(<CloudPage />);
    fireEvent.click(screen.getByText("Sign Out"));
    await waitFor(() => expect(window.confirm).toHaveBeenCalledWith("Sign out of Vintral Cloud?"));
    if (alerted) await waitFor(() => expect(window.alert).toHaveBeenCalledWith(alerted));
    else expect(window.alert).not.toHaveBeenCalled();
    expect(actions.signOutThisInstallation).toHaveBeenCalledTimes(called ? 1 : 0);
    expect(useAppStore.getState().isAuthenticated).toBe(signedIn);
    expect(screen.getByText("Account & Sync")).toBeInTheDocument();
  });
});

describe("delete dialog", () => {
  function openDialog() {
    signIn();
    render(<CloudPage />);
    fireEvent.click(screen.getAllByText("Delete Account")[0]!);
    const dialog = screen.getByRole("dialog");
    const input = within(dialog).getByPlaceholderText("DELETE");
    const button = within(dialog).getByRole("button", { name: "Delete Account" });
    return { dialog, input, button };
  }

  it.each([
    ["", false],
    ["delete", false],
    ["DELETE ", false],
    [" DELETE", false],
    ["DELET", false],
    ["DELETE", true],
  ])("typed %j: enabled %s", (typed, enabled) => {
    const { input, button } = openDialog();
    fireEvent.change(input, { target: { value: typed } });
    if (enabled) expect(button).toBeEnabled();
    else expect(button).toBeDisabled();
  });

  it("a failure alerts and keeps the dialog open with its text", async () => {
    actions.deleteAccount.mockRejectedValue(new Error("permission denied"));
    const { input, button, dialog } = openDialog();
    fireEvent.change(input, { target: { value: "DELETE" } });
    fireEvent.click(button);
    await waitFor(() => expect(window.alert).toHaveBeenCalledWith("Delete failed: permission denied"));
    expect(dialog).toBeInTheDocument();
    expect(input).toHaveValue("DELETE");
  });

  it("Cancel closes the dialog and a new one starts empty", () => {
    const { input } = openDialog();
    fireEvent.change(input, { target: { value: "DEL" } });
    fireEvent.click(screen.getByText("Cancel"));
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getAllByText("Delete Account")[0]!);
    expect(screen.getByPlaceholderText("DELETE")).toHaveValue("");
  });
});
