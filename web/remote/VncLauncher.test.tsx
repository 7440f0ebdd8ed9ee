import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { fakeHost } from "../test/fakeHost";
import { makeServer } from "../test/records";
import { renderAtRoute } from "../test/render";
import { resetAppStore } from "../test/store";
import { VncLauncher } from "./VncLauncher";

async function flush(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}

function renderLauncher(server = makeServer({ id: "v1", name: "lab", host: "10.0.0.7", port: 5901, connectionType: "vnc", username: "" })) {
  resetAppStore({ servers: [server] });
  renderAtRoute(<VncLauncher />, `/vnc/${server.id}`, "/vnc/:id");
  return server;
}

describe("VNC launcher", () => {
  it("with a user name on the server it launches at once with nothing typed", async () => {
    fakeHost.answer("launch_vnc", null);
    renderLauncher(makeServer({ id: "v1", host: "10.0.0.7", port: 22, vncPort: 5902, connectionType: "vnc", username: "ops" }));
    expect(screen.getByText("10.0.0.7:5902")).toBeInTheDocument();
    fireEvent.click(screen.getByText("Open VNC Viewer"));
    await flush();
    expect(fakeHost.callsOf("launch_vnc")).toEqual([{ host: "10.0.0.7", port: 5902, username: "ops", password: null }]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([
    ["typed user name and password", "alice", "s3cret", { username: "alice", password: "s3cret" }],
    ["typed user name only", "alice", "", { username: "alice", password: null }],
  ])("a blank server user name opens the dialog; %s are passed on", async (_case, user, pass, expected) => {
    fakeHost.answer("launch_vnc", null);
    renderLauncher();
    fireEvent.click(screen.getByText("Open VNC Viewer"));
    const dialog = screen.getByRole("dialog", { name: "Connect to lab" });
    expect(within(dialog).getByText("VNC at 10.0.0.7:5901. Password is optional — most viewers will ask if it's required.")).toBeInTheDocument();
    fireEvent.change(within(dialog).getByLabelText("Username"), { target: { value: user } });
    fireEvent.change(within(dialog).getByLabelText("Password (optional)"), { target: { value: pass } });
    fireEvent.click(within(dialog).getByText("Connect"));
    await flush();
    expect(fakeHost.callsOf("launch_vnc")).toEqual([{ host: "10.0.0.7", port: 5901, ...expected }]);
  });

  it("cancel closes the dialog without launching", async () => {
    renderLauncher();
    fireEvent.click(screen.getByText("Open VNC Viewer"));
    fireEvent.click(within(screen.getByRole("dialog")).getByText("Cancel"));
    await flush();
    expect(fakeHost.calls).toEqual([]);
  });

  it.each([
    ["a text", "Failed to launch VNC viewer: no application is registered for vnc:// links", "Failed to launch VNC viewer: no application is registered for vnc:// links"],
    ["an Error", new Error("boom"), "boom"],
    ["an object without a message", { code: 1 }, "Launch failed"],
  ])("a rejection as %s shows in the error box and keeps the button usable", async (_case, rejection, text) => {
    fakeHost.fail("launch_vnc", rejection);
    renderLauncher(makeServer({ id: "v1", name: "lab", host: "10.0.0.7", connectionType: "ssh", port: 22, username: "ops" }));
    expect(screen.getByText("10.0.0.7:5900")).toBeInTheDocument();
    fireEvent.click(screen.getByText("Open VNC Viewer"));
    expect(screen.getByText("Launching…").closest("button")).toBeDisabled();
    await flush();
    expect(screen.getByRole("alert")).toHaveTextContent(text);
    expect(screen.getByText("Open VNC Viewer").closest("button")).toBeEnabled();

    fakeHost.answer("launch_vnc", null);
    fireEvent.click(screen.getByText("Open VNC Viewer"));
    await flush();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("an unknown server shows the placeholder", () => {
    resetAppStore({ servers: [makeServer({ id: "other" })] });
    renderAtRoute(<VncLauncher />, "/vnc/v1", "/vnc/:id");
    expect(screen.getByText("Server not here")).toBeInTheDocument();
  });
});
