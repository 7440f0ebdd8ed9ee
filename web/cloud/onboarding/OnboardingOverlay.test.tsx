import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeHost } from "../../test/fakeHost";
import { ACCOUNT_EXISTS } from "../accountAuth";
import { OnboardingOverlay } from "./OnboardingOverlay";

const auth = vi.hoisted(() => ({ signInWithEmail: vi.fn(), createAccountWithEmail: vi.fn() }));
vi.mock("../accountAuth", async (importOriginal) => ({ ...(await importOriginal<object>()), ...auth }));

beforeEach(() => {
  auth.signInWithEmail.mockReset();
  auth.createAccountWithEmail.mockReset();
});

function renderAtAccountStep() {
  const onComplete = vi.fn();
  render(<OnboardingOverlay onComplete={onComplete} />);
  fireEvent.click(screen.getByText("Get Started"));
  return { onComplete };
}

const emailField = () => screen.getByPlaceholderText("Email");
const passwordField = () => screen.getByPlaceholderText("Password");
const submitButton = () => screen.getByRole("button", { name: /^(Sign In|Create Account|Please wait…)$/ });

function fill(email: string, password: string) {
  fireEvent.change(emailField(), { target: { value: email } });
  fireEvent.change(passwordField(), { target: { value: password } });
}

describe("onboarding overlay", () => {
  it("starts at the introduction and moves to account creation", async () => {
    render(<OnboardingOverlay onComplete={() => {}} />);
    expect(screen.getByText("Full SSH terminal with tabbed sessions")).toBeInTheDocument();
    fireEvent.click(screen.getByText("Get Started"));
    expect(await screen.findByText("Create your account")).toBeInTheDocument();
  });

  it.each([
    ["", ""],
    ["a@x.io", ""],
    ["", "pw"],
  ])("with e-mail %j and password %j neither Enter nor the button submits", async (email, password) => {
    renderAtAccountStep();
    await screen.findByPlaceholderText("Email");
    fill(email, password);
    fireEvent.keyDown(passwordField(), { key: "Enter" });
    fireEvent.click(submitButton());
    expect(submitButton()).toBeDisabled();
    expect(auth.createAccountWithEmail).not.toHaveBeenCalled();
  });

  it("Enter in the password field submits once both are filled, and a session completes onboarding", async () => {
    auth.createAccountWithEmail.mockResolvedValue("signed-in");
    const { onComplete } = renderAtAccountStep();
    await screen.findByPlaceholderText("Email");
    fill("a@x.io", "pw");
    fireEvent.keyDown(passwordField(), { key: "Enter" });
    await waitFor(() => expect(onComplete).toHaveBeenCalledTimes(1));
    expect(auth.createAccountWithEmail).toHaveBeenCalledWith("a@x.io", "pw");
  });

  it("switching tabs keeps the fields and clears the error and the confirmation box", async () => {
    auth.createAccountWithEmail.mockRejectedValueOnce(new Error(ACCOUNT_EXISTS)).mockResolvedValueOnce("confirm-email");
    const { onComplete } = renderAtAccountStep();
    await screen.findByPlaceholderText("Email");
    fill("a@x.io", "pw");
    fireEvent.click(submitButton());
    expect(await screen.findByRole("alert")).toHaveTextContent(ACCOUNT_EXISTS);

    fireEvent.click(screen.getByRole("tab", { name: "Sign In" }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("Welcome back")).toBeInTheDocument();
    expect(emailField()).toHaveValue("a@x.io");
    expect(passwordField()).toHaveValue("pw");

    fireEvent.click(screen.getByRole("tab", { name: "Create Account" }));
    fireEvent.click(submitButton());
    expect(await screen.findByText("Check your email to confirm your account, then sign in.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("tab", { name: "Sign In" }));
    expect(screen.queryByText("Check your email to confirm your account, then sign in.")).toBeNull();
    expect(onComplete).not.toHaveBeenCalled();
  });

  it("shows the fallback text for a failure without a message and lets the user retry", async () => {
    auth.signInWithEmail.mockRejectedValueOnce({}).mockResolvedValueOnce("signed-in");
    const { onComplete } = renderAtAccountStep();
    fireEvent.click(await screen.findByRole("tab", { name: "Sign In" }));
    fill("a@x.io", "pw");
    fireEvent.click(submitButton());
    expect(await screen.findByRole("alert")).toHaveTextContent("Authentication failed");
    fireEvent.click(submitButton());
    await waitFor(() => expect(onComplete).toHaveBeenCalledTimes(1));
  });

  it("the window buttons reach the window, and their failures are ignored", async () => {
    fakeHost.answer("plugin:window|minimize", null).fail("plugin:window|close", "no window");
    render(<OnboardingOverlay onComplete={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Minimize" }));
    fireEvent.click(screen.getByRole("button", { name: "Close Vintral" }));
    await waitFor(() => expect(fakeHost.callsOf("plugin:window|close")).toHaveLength(1));
    expect(fakeHost.callsOf("plugin:window|minimize")).toEqual([{ label: "main" }]);
  });
});
