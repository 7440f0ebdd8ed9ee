import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation, useNavigate } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeHost } from "../../test/fakeHost";
import { makeServer, makeSession } from "../../test/records";
import { resetAppStore } from "../../test/store";
import { useAppStore } from "../../shell/store";
import { ServerDashboard } from "./ServerDashboard";
import { makeStats } from "./statsFixtures";
import { uptimeText } from "./uptimeText";

const server = makeServer({ id: "srv-1", name: "web1", os: "Ubuntu" });

function Location() {
  return <output data-testid="location">{useLocation().pathname}</output>;
}

function GoTo({ path }: { path: string }) {
  const navigate = useNavigate();
  return <button onClick={() => navigate(path)}>go {path}</button>;
}

function renderDashboard(path = "/dashboard/srv-1") {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/dashboard/:id" element={<><ServerDashboard /><GoTo path="/dashboard/srv-2" /></>} />
        <Route path="*" element={<Location />} />
      </Routes>
    </MemoryRouter>,
  );
}

async function advance(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout", "Date"] });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("uptimeText", () => {
  it.each([
    ["up 3 hours, 5 minutes", "up 3 hours, 5 minutes"],
    ["3 hours", "up 3 hours"],
    ["5 min, backup 2", "up 5 min, backup 2"],
    ["", null],
    ["—", null],
    [undefined, null],
  ])("%j → %j", (uptime, text) => {
    expect(uptimeText(uptime)).toBe(text);
  });
});

describe("ServerDashboard", () => {
  it("opens a session for a server without one and waits for it", async () => {
    fakeHost.answer("keychain_load", "pw");
    fakeHost.on("ssh_connect", () => new Promise(() => {}));
    resetAppStore({ servers: [server] });
    renderDashboard();
    await advance();
    expect(useAppStore.getState().sessions).toEqual([expect.objectContaining({ status: "connecting", protocol: "ssh" })]);
    expect(screen.getAllByText("Connecting…")).toHaveLength(2);
    expect(screen.getByRole("button", { name: "Connecting…" })).toBeDisabled();
    expect(screen.getByText("Connect to view live metrics")).toBeInTheDocument();
  });

  it("a failed session shows the server offline; Connect opens another", async () => {
    fakeHost.answer("keychain_load", "pw");
    fakeHost.on("ssh_connect", () => new Promise(() => {}));
    resetAppStore({ servers: [server], sessions: [makeSession({ id: "dead", server, status: "error", error: "x" })] });
    renderDashboard();
    await advance();
    expect(screen.getByText("Server Offline")).toBeInTheDocument();
    expect(fakeHost.callsOf("ssh_connect")).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Connect" }));
    await advance();
    expect(fakeHost.callsOf("ssh_connect")).toHaveLength(1);
  });

  it("polls every 2 s, grows the CPU history and shows the figures of a connected session", async () => {
    let cpu = 0;
    fakeHost.on("ssh_get_stats", () => makeStats({ cpu_percent: (cpu += 10), uptime: "up 2 days", os: "Debian 12", disk_used: 90, disk_total: 100 }));
    resetAppStore({ servers: [server], sessions: [makeSession({ id: "s1", server, status: "connected" })] });
    renderDashboard();
    await advance();
    expect(screen.getByTestId("dashboard-cpu")).toHaveTextContent("10");
    expect(screen.queryByTestId("cpu-history")).toBeNull();
    await advance(2000);
    await advance(2000);
    expect(screen.getByTestId("cpu-history")).toHaveAttribute("data-points", "3");
    expect(fakeHost.callsOf("ssh_get_stats")).toEqual([{ id: "s1" }, { id: "s1" }, { id: "s1" }]);
    expect(screen.getByText("Debian 12")).toBeInTheDocument();
    expect(screen.getByTestId("uptime-pill")).toHaveTextContent(/^up 2 days$/);
    expect(screen.getByTestId("last-update")).toBeInTheDocument();
    const disk = screen.getByRole("region", { name: "Disk" });
    expect(within(disk).getByText("90%")).toHaveStyle({ color: "var(--red)" });
    expect(within(disk).getByText("90.0 B / 100.0 B")).toBeInTheDocument();

    fakeHost.answer("ssh_disconnect", null);
    fireEvent.click(screen.getByRole("button", { name: "Disconnect" }));
    await advance();
    expect(fakeHost.callsOf("ssh_disconnect")).toEqual([{ id: "s1" }]);
    expect(screen.getByText("Server Offline")).toBeInTheDocument();
  });

  it("another server's route starts an empty CPU history", async () => {
    fakeHost.on("ssh_get_stats", () => makeStats());
    const other = makeServer({ id: "srv-2", name: "db1" });
    resetAppStore({
      servers: [server, other],
      sessions: [makeSession({ id: "s1", server, status: "connected" }), makeSession({ id: "s2", server: other, status: "connected" })],
    });
    renderDashboard();
    await advance();
    await advance(2000);
    expect(screen.getByTestId("cpu-history")).toHaveAttribute("data-points", "2");
    fireEvent.click(screen.getByText("go /dashboard/srv-2"));
    await advance();
    expect(screen.getByRole("heading", { name: "db1" })).toBeInTheDocument();
    expect(screen.queryByTestId("cpu-history")).toBeNull();
    expect(fakeHost.callsOf("ssh_get_stats").at(-1)).toEqual({ id: "s2" });
  });

  it.each([
    ["All", ["sshd", "nginx", "docker", "postgresql", "redis"]],
    ["Running", ["sshd", "nginx", "docker", "redis"]],
    ["Failed", ["postgresql"]],
  ])("the services filter %s shows %j", async (filter, shown) => {
    fakeHost.answer("ssh_get_stats", makeStats());
    resetAppStore({ servers: [server], sessions: [makeSession({ id: "s1", server, status: "connected" })] });
    renderDashboard();
    await advance();
    fireEvent.click(screen.getByRole("button", { name: filter }));
    const list = screen.getByRole("list", { name: "Services" });
    expect(within(list).getAllByRole("listitem").map((item) => item.textContent)).toEqual(shown);
  });

  it("Terminal opens the server's terminal; an unknown server shows the placeholder", async () => {
    resetAppStore({ servers: [server], sessions: [makeSession({ id: "s1", server, status: "connecting" })] });
    renderDashboard();
    fireEvent.click(screen.getByRole("button", { name: "Terminal" }));
    expect(screen.getByTestId("location")).toHaveTextContent("/terminal/srv-1");

    renderDashboard("/dashboard/gone");
    expect(screen.getByText("Server not here")).toBeInTheDocument();
  });
});
