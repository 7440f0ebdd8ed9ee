import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { fakeHost } from "../../test/fakeHost";
import { AboutSettings } from "./AboutSettings";

// About over the shell's own commands, as the host answers them.
describe("About through the shell", () => {
  const release = { rid: 7, currentVersion: "1.0.36", version: "1.0.37", date: null, body: null, rawJson: {} };

  it("shows the version, downloads over the call's channel and restarts on request", async () => {
    fakeHost
      .answer("plugin:app|version", "1.0.36")
      .answer("plugin:updater|check", release)
      .on("plugin:updater|download_and_install", (args) => {
        const channel = args.onEvent as string;
        fakeHost.emit(channel, { event: "Started", data: { contentLength: 200 } });
        fakeHost.emit(channel, { event: "Progress", data: { chunkLength: 200 } });
        fakeHost.emit(channel, { event: "Finished" });
        return null;
      })
      .answer("plugin:process|restart", null);
    render(<AboutSettings />);
    expect(await screen.findByText("1.0.36")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Check for Updates" }));
    fireEvent.click(await screen.findByRole("button", { name: "Restart Now" }));
    expect(screen.getByText("v1.0.37 ready to install")).toBeInTheDocument();
    expect(fakeHost.callsOf("plugin:updater|download_and_install")).toEqual([{ onEvent: expect.any(String), rid: 7 }]);
    await expect.poll(() => fakeHost.callsOf("plugin:process|restart")).toHaveLength(1);
  });

  it("reads a refusal that the shell sends as plain text as the fixed failure text", async () => {
    fakeHost.answer("plugin:app|version", "1.0.36").fail("plugin:updater|check", "Could not fetch a valid release JSON from the remote");
    render(<AboutSettings />);
    fireEvent.click(screen.getByRole("button", { name: "Check for Updates" }));
    expect(await screen.findByText("Update check failed")).toBeInTheDocument();
  });
});
