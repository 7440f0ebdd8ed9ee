import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CredentialsDialog, credentialsValid, type CredentialsDialogProps } from "./CredentialsDialog";

afterEach(() => {
  vi.useRealTimers();
});

function renderDialog(props: Partial<CredentialsDialogProps> = {}) {
  const onSubmit = vi.fn();
  const onCancel = vi.fn();
  const all = { isOpen: true, onSubmit, onCancel, ...props };
  const view = render(<CredentialsDialog {...all} />);
  return { onSubmit, onCancel, rerender: (more: Partial<CredentialsDialogProps>) => view.rerender(<CredentialsDialog {...all} {...more} />) };
}

const username = () => screen.getByLabelText("Username");
const password = () => screen.getByLabelText(/^Password/);
const connectButton = () => screen.getByText("Connect");

describe("credentials dialog", () => {
  it.each([
    // user name, password, showPassword, requirePassword, valid
    ["admin", "pw", true, true, true],
    ["admin", "", true, true, false],
    ["   ", "pw", true, true, false],
    ["", "", true, false, false],
    [" admin ", "", true, false, true],
    ["admin", "", false, true, true],
    ["\t", "", false, false, false],
  ])("user %j, password %j, shown %s, required %s → valid %s", (user, pass, shown, required, valid) => {
    expect(credentialsValid(user, pass, shown, required)).toBe(valid);
  });

  it("submits the trimmed user name and the password as typed, by button and by Enter", () => {
    const { onSubmit } = renderDialog();
    fireEvent.change(username(), { target: { value: "  ops team  " } });
    expect(connectButton()).toBeDisabled();
    fireEvent.change(password(), { target: { value: " p@ss " } });
    expect(connectButton()).toBeEnabled();
    fireEvent.click(connectButton());
    expect(fireEvent.keyDown(password(), { key: "Enter" })).toBe(false);
    expect(onSubmit.mock.calls).toEqual([[{ username: "ops team", password: " p@ss " }], [{ username: "ops team", password: " p@ss " }]]);
  });

  it("Enter in the user name moves to the password and never submits", () => {
    const { onSubmit } = renderDialog({ initialUsername: "admin" });
    fireEvent.change(password(), { target: { value: "pw" } });
    username().focus();
    expect(fireEvent.keyDown(username(), { key: "Enter" })).toBe(false);
    expect(password()).toHaveFocus();
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it("Enter in an invalid dialog does nothing", () => {
    const { onSubmit } = renderDialog();
    fireEvent.keyDown(password(), { key: "Enter" });
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it.each([
    ["a pre-filled user name", "admin", "password"],
    ["no user name", "", "username"],
  ])("with %s the %s field takes the focus after 50 ms", (_case, initialUsername, field) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    renderDialog({ initialUsername });
    act(() => vi.advanceTimersByTime(49));
    expect(document.body).toHaveFocus();
    act(() => vi.advanceTimersByTime(1));
    expect(field === "password" ? password() : username()).toHaveFocus();
  });

  it("each opening starts again from the given user name and an empty password", () => {
    const { rerender } = renderDialog({ initialUsername: "admin" });
    fireEvent.change(username(), { target: { value: "other" } });
    fireEvent.change(password(), { target: { value: "secret" } });
    rerender({ isOpen: false });
    rerender({ isOpen: true });
    expect(username()).toHaveValue("admin");
    expect(password()).toHaveValue("");
  });

  it("without a required password: optional label, masked input, enabled with a user name alone", () => {
    renderDialog({ requirePassword: false, initialUsername: "vnc" });
    expect(screen.getByText("Password (optional)")).toBeInTheDocument();
    expect(password()).toHaveAttribute("type", "password");
    expect(password()).toHaveAttribute("autocomplete", "current-password");
    expect(username()).toHaveAttribute("autocomplete", "username");
    expect(connectButton()).toBeEnabled();
  });

  it("the backdrop, the close button and Cancel cancel; clicks in the panel do not", () => {
    const { onCancel } = renderDialog({ title: "Connect to win1", subtitle: "Remote Desktop at h:1" });
    fireEvent.click(screen.getByText("Remote Desktop at h:1"));
    expect(onCancel).not.toHaveBeenCalled();
    for (const target of screen.getAllByRole("button", { name: "Cancel" })) fireEvent.click(target);
    fireEvent.click(screen.getByRole("dialog").parentElement!);
    expect(onCancel).toHaveBeenCalledTimes(3);
  });

  it("without the password row only the user name is asked for", () => {
    const { onSubmit } = renderDialog({ showPassword: false });
    expect(screen.queryByLabelText(/^Password/)).toBeNull();
    fireEvent.change(username(), { target: { value: "u" } });
    fireEvent.keyDown(username(), { key: "Enter" });
    expect(onSubmit).not.toHaveBeenCalled();
    fireEvent.click(connectButton());
    expect(onSubmit).toHaveBeenCalledWith({ username: "u", password: "" });
  });
});
