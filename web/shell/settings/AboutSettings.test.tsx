import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DownloadEvent } from "../platform/updater";
import type { OfferedUpdate } from "./aboutUpdate";

// A fake updater in place of the shell: each test decides the answers.
const fake = vi.hoisted(() => ({
  version: vi.fn<() => Promise<string>>(),
  check: vi.fn<() => Promise<OfferedUpdate | null>>(),
  relaunch: vi.fn<() => Promise<void>>(),
}));
vi.mock("./shellUpdater", () => ({ shellUpdater: fake }));

const { AboutSettings, feedbackLink } = await import("./AboutSettings");

/** An offered release whose download the test drives message by message. */
function offeredRelease(version = "1.0.40") {
  let emit!: (event: DownloadEvent) => void;
  let finish!: (failure?: unknown) => void;
  const update: OfferedUpdate = {
    version,
    downloadAndInstall: (onEvent) =>
      new Promise<void>((resolve, reject) => {
        emit = onEvent;
        finish = (failure) => (failure === undefined ? resolve() : reject(failure));
      }),
  };
  return {
    update,
    emit: (event: DownloadEvent) => act(() => emit(event)),
    finish: (failure?: unknown) => act(async () => finish(failure)),
  };
}

const checkButton = () => screen.getByRole("button", { name: "Check for Updates" });

describe("AboutSettings", () => {
  beforeEach(() => {
    for (const mock of Object.values(fake)) mock.mockReset();
    fake.version.mockResolvedValue("1.0.36");
    fake.relaunch.mockResolvedValue(undefined);
  });

  it.each([
    { answer: () => Promise.resolve("1.0.36"), shown: "1.0.36" },
    { answer: () => Promise.resolve(""), shown: "1.0" },
    { answer: () => Promise.reject("Command plugin:app|version not found"), shown: "1.0" },
  ])("shows the version $shown", async ({ answer, shown }) => {
    let settle!: () => void;
    const answered = new Promise<void>((resolve) => (settle = resolve));
    fake.version.mockImplementation(() => answer().finally(settle));
    render(<AboutSettings />);
    expect(screen.getByText("1.0")).toBeInTheDocument();
    await act(() => answered.catch(() => {}));
    expect(screen.getByText(shown)).toBeInTheDocument();
  });

  it("says so when no newer release exists", async () => {
    fake.check.mockResolvedValue(null);
    render(<AboutSettings />);
    fireEvent.click(checkButton());
    expect(screen.getByText("Checking for updates…")).toBeInTheDocument();
    expect(await screen.findByText("✓ You're on the latest version")).toBeInTheDocument();
  });

  it("follows the download's progress without a cap, then offers the restart", async () => {
    const release = offeredRelease();
    fake.check.mockResolvedValue(release.update);
    render(<AboutSettings />);
    fireEvent.click(checkButton());
    expect(await screen.findByText("Downloading v1.0.40… 0%")).toBeInTheDocument();
    release.emit({ event: "Started", data: { contentLength: 1000 } });
    release.emit({ event: "Progress", data: { chunkLength: 333 } });
    expect(screen.getByText("Downloading v1.0.40… 33%")).toBeInTheDocument();
    release.emit({ event: "Progress", data: { chunkLength: 867 } });
    expect(screen.getByText("Downloading v1.0.40… 120%")).toBeInTheDocument();
    expect((screen.getByRole("progressbar").firstChild as HTMLElement).style.width).toBe("120%");
    release.emit({ event: "Finished" });
    expect(screen.getByText("v1.0.40 ready to install")).toBeInTheDocument();
    await release.finish();
    fireEvent.click(screen.getByRole("button", { name: "Restart Now" }));
    expect(fake.relaunch).toHaveBeenCalledTimes(1);
  });

  it("keeps the percentage at 0 while the size is unknown and is ready when the install call returns", async () => {
    const release = offeredRelease();
    fake.check.mockResolvedValue(release.update);
    render(<AboutSettings />);
    fireEvent.click(checkButton());
    await screen.findByText("Downloading v1.0.40… 0%");
    release.emit({ event: "Started", data: {} });
    release.emit({ event: "Progress", data: { chunkLength: 500 } });
    expect(screen.getByText("Downloading v1.0.40… 0%")).toBeInTheDocument();
    await release.finish();
    expect(screen.getByText("v1.0.40 ready to install")).toBeInTheDocument();
  });

  it.each([
    { failure: new Error("The signature verification failed"), shown: "The signature verification failed" },
    { failure: "Could not fetch a valid release JSON from the remote", shown: "Update check failed" },
    { failure: { message: "not an error object" }, shown: "Update check failed" },
  ])("a check rejected with $failure shows $shown", async ({ failure, shown }) => {
    fake.check.mockRejectedValue(failure);
    render(<AboutSettings />);
    fireEvent.click(checkButton());
    expect(await screen.findByText(shown)).toHaveClass("text-red");
    expect(screen.getByRole("button", { name: "Retry" })).toBeInTheDocument();
  });

  it("retries after a failed download, showing the old percentage until new progress arrives", async () => {
    const first = offeredRelease();
    const second = offeredRelease();
    fake.check.mockResolvedValueOnce(first.update).mockResolvedValueOnce(second.update);
    render(<AboutSettings />);
    fireEvent.click(checkButton());
    await screen.findByText("Downloading v1.0.40… 0%");
    first.emit({ event: "Started", data: { contentLength: 100 } });
    first.emit({ event: "Progress", data: { chunkLength: 40 } });
    await first.finish(new Error("Failed to install package"));
    expect(screen.getByText("Failed to install package")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(await screen.findByText("Downloading v1.0.40… 40%")).toBeInTheDocument();
    expect(screen.queryByText("Failed to install package")).toBeNull();
    second.emit({ event: "Started", data: { contentLength: 100 } });
    second.emit({ event: "Progress", data: { chunkLength: 10 } });
    expect(screen.getByText("Downloading v1.0.40… 10%")).toBeInTheDocument();
    expect(fake.check).toHaveBeenCalledTimes(2);
  });

  it("stays ready when the restart fails", async () => {
    fake.check.mockResolvedValue({ version: "2.0.0", downloadAndInstall: async () => {} });
    fake.relaunch.mockRejectedValue("Command plugin:process|restart not found");
    render(<AboutSettings />);
    fireEvent.click(checkButton());
    fireEvent.click(await screen.findByRole("button", { name: "Restart Now" }));
    await waitFor(() => expect(fake.relaunch).toHaveBeenCalled());
    expect(screen.getByText("v2.0.0 ready to install")).toBeInTheDocument();
  });

  it("starts at the check button when shown again during a download", async () => {
    const release = offeredRelease();
    fake.check.mockResolvedValue(release.update);
    const first = render(<AboutSettings />);
    fireEvent.click(checkButton());
    await screen.findByText("Downloading v1.0.40… 0%");
    first.unmount();
    render(<AboutSettings />);
    release.emit({ event: "Started", data: { contentLength: 10 } });
    release.emit({ event: "Progress", data: { chunkLength: 5 } });
    expect(checkButton()).toBeInTheDocument();
  });

  it("mails feedback to the support address with the encoded subject, through a new-window link", () => {
    render(<AboutSettings />);
    const link = screen.getByRole("link", { name: "Send Feedback" });
    expect(link).toHaveAttribute("target", "_blank");
    expect(feedbackLink("help@example.com")).toBe("mailto:help@example.com?subject=Vintral%20Windows%20Feedback");
    expect(link.getAttribute("href")).toMatch(/^mailto:[^?]+@[^?]+\?subject=Vintral%20Windows%20Feedback$/);
  });
});
