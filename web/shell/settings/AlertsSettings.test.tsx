import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { SAMPLE_SERVERS } from "../../inventory/sampleData";
import { resetAppStore } from "../../test/store";
import { AlertsSettings } from "./AlertsSettings";

describe("AlertsSettings", () => {
  it("says so when there are no servers", () => {
    render(<AlertsSettings />);
    expect(screen.getByText("No servers configured")).toBeInTheDocument();
  });

  it("gives each sample server a row with its status colour and its own stored switch", () => {
    resetAppStore({ servers: [...SAMPLE_SERVERS] });
    render(<AlertsSettings />);
    const dots = Object.fromEntries(
      SAMPLE_SERVERS.map((server) => [server.name, screen.getByRole("switch", { name: server.name }).closest("div")!.querySelector('[data-testid="watch-dot"]')!.className]),
    );
    expect(dots["web-prod-01"]).toContain("bg-green");
    expect(dots["db-prod-01"]).toContain("bg-amber");
    expect(dots["dev-local"]).toContain("bg-muted");
    fireEvent.click(screen.getByRole("switch", { name: "db-prod-01" }));
    expect(localStorage.getItem("settings.watch.srv-3")).toBe("true");
    expect(localStorage.getItem("settings.watch.srv-1")).toBeNull();
  });

  it("offers the 24 hours for quiet hours, 22:00 to 07:00 by default, stored as hour numbers", () => {
    render(<AlertsSettings />);
    const start = screen.getByLabelText("Quiet hours start") as HTMLSelectElement;
    const end = screen.getByLabelText("Quiet hours end") as HTMLSelectElement;
    const labels = [...start.options].map((o) => o.textContent);
    expect(labels).toHaveLength(24);
    expect([labels[0], labels[9], labels[23]]).toEqual(["00:00", "09:00", "23:00"]);
    expect(start.selectedOptions[0]!.textContent).toBe("22:00");
    expect(end.selectedOptions[0]!.textContent).toBe("07:00");
    fireEvent.change(end, { target: { value: "6" } });
    expect(localStorage.getItem("settings.dndEnd")).toBe("6");
  });

  it("stores the alert switch and the notification style", () => {
    render(<AlertsSettings />);
    fireEvent.click(screen.getByRole("switch", { name: "Service monitoring alerts" }));
    fireEvent.change(screen.getByLabelText("Notification Style"), { target: { value: "none" } });
    expect(localStorage.getItem("settings.serviceAlerts")).toBe("false");
    expect(localStorage.getItem("settings.notificationStyle")).toBe('"none"');
  });
});
