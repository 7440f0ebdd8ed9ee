import { describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { BrowserRouter } from "react-router";
import { App } from "./App";
import { ServerNotFound } from "./ServerNotFound";
import { useAppStore } from "./store";
import { makeServer, makeSession } from "../test/records";
import { resetAppStore } from "../test/store";

// The frame on its own: no cloud session check or sample data while these tests run.
vi.mock("../cloud/useAuthSync", () => ({ useAuthSync: () => {} }));
vi.mock("../cloud/useDemoSeed", () => ({ useDemoSeed: () => {} }));

function renderAppAt(path: string) {
  window.history.replaceState(null, "", "/");
  window.history.pushState(null, "", path);
  const entries = window.history.length;
  render(
    <BrowserRouter>
      <App />
    </BrowserRouter>,
  );
  return entries;
}

describe("routing", () => {
  it.each(["/fleet", "/terminal", "/settings/extra/deep"])("replaces the unknown path %s by / without a new history entry", (path) => {
    const entries = renderAppAt(path);
    expect(window.location.pathname).toBe("/");
    expect(window.history.length).toBe(entries);
  });

  it("stays on a known path", () => {
    renderAppAt("/");
    expect(window.location.pathname).toBe("/");
  });
});

describe("title", () => {
  const web = makeServer({ id: "s1", name: "web1" });
  const db = makeServer({ id: "s2", name: "db1" });

  it("names the active session's server and falls back to Vintral", () => {
    resetAppStore({
      servers: [web, db],
      sessions: [makeSession({ id: "t1", server: web }), makeSession({ id: "t2", server: db })],
      activeSessionId: "t2",
    });
    renderAppAt("/");
    const title = () => screen.getByTestId("window-title").textContent;
    expect(title()).toBe("db1");

    act(() => useAppStore.getState().setActiveSession("no-such-session"));
    expect(title()).toBe("Vintral");

    act(() => useAppStore.getState().setActiveSession("t1"));
    act(() => useAppStore.getState().updateServer({ ...web, name: "renamed" }));
    expect(title()).toBe("web1");

    act(() => useAppStore.getState().removeSession("t1"));
    expect(title()).toBe("db1");
    act(() => useAppStore.getState().removeSession("t2"));
    expect(title()).toBe("Vintral");
  });
});

describe("ServerNotFound", () => {
  it.each([
    { case: "with servers", servers: [makeServer()], title: "Server not here", text: "This server may have been deleted or never existed.", button: "Back to Servers" },
    { case: "without servers", servers: [], title: "No servers yet", text: "Add a server to start a session.", button: "Add a server" },
  ])("$case offers the way back to /", async ({ servers, title, text, button }) => {
    resetAppStore({ servers });
    const navigate = vi.fn();
    render(<ServerNotFound navigate={navigate} />);
    expect(screen.getByText(title)).toBeInTheDocument();
    expect(screen.getByText(text)).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: button }));
    expect(navigate).toHaveBeenCalledExactlyOnceWith("/");
  });

  it("switches wording when the last server goes", () => {
    resetAppStore({ servers: [makeServer({ id: "s1" })] });
    render(<ServerNotFound navigate={() => {}} />);
    act(() => useAppStore.getState().removeServer("s1"));
    expect(screen.getByText("No servers yet")).toBeInTheDocument();
  });
});

describe("onboarding overlay", () => {
  it.each([
    { signedIn: false, completed: false, shown: true },
    { signedIn: false, completed: true, shown: true },
    { signedIn: true, completed: false, shown: true },
    { signedIn: true, completed: true, shown: false },
  ])("signed in $signedIn, completed $completed: shown $shown", ({ signedIn, completed, shown }) => {
    if (completed) localStorage.setItem("onboarding.completed", "true");
    resetAppStore({ isAuthenticated: signedIn });
    renderAppAt("/");
    expect(screen.queryByTestId("onboarding-overlay") !== null).toBe(shown);
  });

  it("a sign-out brings it back at the introduction", () => {
    localStorage.setItem("onboarding.completed", "true");
    resetAppStore({ isAuthenticated: true });
    renderAppAt("/");
    act(() => useAppStore.getState().setIsAuthenticated(false));
    expect(screen.getByText("Get Started")).toBeInTheDocument();
  });
});
