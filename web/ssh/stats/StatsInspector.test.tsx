import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeHost } from "../../test/fakeHost";
import { makeStats } from "./statsFixtures";
import { StatsInspector } from "./StatsInspector";

async function advance(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("StatsInspector", () => {
  it("shows skeleton blocks until the first answer, then the figures", async () => {
    fakeHost.answer("ssh_get_stats", makeStats({ cpu_percent: 91.6, load_avg: [1.5, 0.25, 2] }));
    render(<StatsInspector sessionId="s1" />);
    expect(screen.getByTestId("stats-skeleton").children).toHaveLength(4);
    await advance();
    expect(screen.queryByTestId("stats-skeleton")).toBeNull();
    expect(screen.getByTestId("cpu-percent")).toHaveTextContent("92%");
    expect(screen.getByTestId("cpu-percent")).toHaveStyle({ color: "var(--red)" });
    expect(screen.getByTestId("cpu-load")).toHaveTextContent("Load: 1.50 · 0.25 · 2.00");
    expect(screen.getByText("2.0 GB")).toBeInTheDocument();
    expect(screen.getByText("/ 8.0 GB")).toBeInTheDocument();
    expect(screen.getByText("20.0 GB")).toBeInTheDocument();
    expect(screen.getByTestId("stats-os")).toHaveTextContent("Debian GNU/Linux 12 (bookworm)");
    expect(screen.getByTestId("stats-uptime")).toHaveTextContent("up 3 hours, 5 minutes");
    const bars = screen.getAllByTestId("metric-bar");
    expect(bars.map((bar) => bar.style.width)).toEqual(["25%", "20%"]);
  });

  it("after a rejected first poll shows the fallbacks, not the error", async () => {
    fakeHost.fail("ssh_get_stats", "Session not found");
    render(<StatsInspector sessionId="s1" />);
    await advance();
    expect(screen.getByTestId("cpu-percent")).toHaveTextContent("0%");
    expect(screen.getByTestId("cpu-load")).toHaveTextContent("Load: —");
    expect(screen.getAllByText("—")).toHaveLength(2);
    expect(screen.getByText("Unknown OS")).toBeInTheDocument();
    expect(screen.getByText("Uptime unknown")).toBeInTheDocument();
    expect(screen.queryByText("Session not found")).toBeNull();
  });

  it("draws a null processor figure as 0 and the sparkline from the second answer on", async () => {
    fakeHost.answer("ssh_get_stats", makeStats({ cpu_percent: null, mem_total: 0, mem_used: 0 }));
    render(<StatsInspector sessionId="s1" />);
    await advance();
    expect(screen.getByTestId("cpu-percent")).toHaveTextContent("0%");
    expect(screen.getByTestId("cpu-percent")).toHaveStyle({ color: "var(--green)" });
    expect(screen.getAllByTestId("metric-bar")[0]!.style.width).toBe("0%");
    expect(screen.queryByTestId("cpu-sparkline")).toBeNull();
    await advance(3000);
    expect(screen.getByTestId("cpu-sparkline")).toBeInTheDocument();
  });

  it("a new session id shows the skeleton again", async () => {
    fakeHost.answer("ssh_get_stats", makeStats());
    const { rerender } = render(<StatsInspector sessionId="s1" />);
    await advance();
    rerender(<StatsInspector sessionId="s2" />);
    expect(screen.getByTestId("stats-skeleton")).toBeInTheDocument();
    await advance();
    expect(screen.queryByTestId("stats-skeleton")).toBeNull();
  });
});
