import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { fakeHost } from "../../test/fakeHost";
import { AI_KEY_NAME, AI_KEY_SERVICE } from "./aiKeyCredential";
import { AiSettings } from "./AiSettings";

const KEY = "sk-ant-api03-secret-value";
const field = () => screen.getByLabelText("Claude API Key") as HTMLInputElement;
const testButton = () => screen.getByRole("button", { name: /Test Connection|Testing…/ });

function renderWithStoredKey(stored: string | null) {
  if (stored === null) fakeHost.fail("keychain_load", "Keyring load failed: No matching entry found in secure storage");
  else fakeHost.answer("keychain_load", stored);
  fakeHost.answer("keychain_save", null);
  return render(<AiSettings />);
}

function deferredResponse() {
  let settle!: (value: Response | Error) => void;
  const fetchMock = vi.fn(
    () =>
      new Promise<Response>((resolve, reject) => {
        settle = (value) => (value instanceof Error ? reject(value) : resolve(value));
      }),
  );
  vi.stubGlobal("fetch", fetchMock);
  return { fetchMock, settle: (value: Response | Error) => act(async () => settle(value)) };
}

describe("AI key field", () => {
  it("fills the field from the credential store and saves every change there, never in local storage", async () => {
    renderWithStoredKey("sk-ant-old");
    await waitFor(() => expect(field().value).toBe("sk-ant-old"));
    expect(fakeHost.callsOf("keychain_load")).toEqual([{ service: AI_KEY_SERVICE, key: AI_KEY_NAME }]);
    fireEvent.change(field(), { target: { value: KEY } });
    expect(fakeHost.callsOf("keychain_save")).toEqual([{ service: AI_KEY_SERVICE, key: AI_KEY_NAME, value: KEY }]);
    expect(JSON.stringify({ ...localStorage })).not.toContain("secret-value");
  });

  it("starts empty without a stored key and keeps typed text over a late answer of the store", async () => {
    let answer!: (value: string) => void;
    const stored = new Promise<string>((resolve) => (answer = resolve));
    fakeHost.on("keychain_load", () => stored).answer("keychain_save", null);
    render(<AiSettings />);
    expect(field().value).toBe("");
    fireEvent.change(field(), { target: { value: "sk-new" } });
    await act(async () => answer("sk-ant-old"));
    expect(field().value).toBe("sk-new");
  });

  it("saves one value at a time: keys typed while the keyring answers are saved next as the latest text", async () => {
    const answers: (() => void)[] = [];
    fakeHost.fail("keychain_load", "Keyring load failed: No matching entry found in secure storage");
    fakeHost.on("keychain_save", () => new Promise<void>((resolve) => answers.push(() => resolve())));
    render(<AiSettings />);
    for (const text of ["s", "sk", "sk-", "sk-a"]) fireEvent.change(field(), { target: { value: text } });
    await waitFor(() => expect(answers).toHaveLength(1));
    expect(fakeHost.callsOf("keychain_save").map((args) => args.value)).toEqual(["s"]);
    await act(async () => answers[0]!());
    await waitFor(() => expect(answers).toHaveLength(2));
    await act(async () => answers[1]!());
    expect(fakeHost.callsOf("keychain_save").map((args) => args.value)).toEqual(["s", "sk-a"]);
  });

  it("still saves the latest text when the section closes while an earlier save runs", async () => {
    const answers: (() => void)[] = [];
    fakeHost.fail("keychain_load", "Keyring load failed: No matching entry found in secure storage");
    fakeHost.on("keychain_save", () => new Promise<void>((resolve) => answers.push(() => resolve())));
    const view = render(<AiSettings />);
    fireEvent.change(field(), { target: { value: "sk" } });
    fireEvent.change(field(), { target: { value: "sk-ant-whole" } });
    view.unmount();
    await waitFor(() => expect(answers).toHaveLength(1));
    answers[0]!();
    await waitFor(() => expect(fakeHost.callsOf("keychain_save").map((args) => args.value)).toEqual(["sk", "sk-ant-whole"]));
  });

  it("reports only the latest save: a failure followed by a stored value clears the note", async () => {
    let calls = 0;
    fakeHost.fail("keychain_load", "Keyring load failed: No matching entry found in secure storage");
    fakeHost.on("keychain_save", () => {
      if (++calls === 1) throw "Keyring save failed: Couldn't access platform secure storage: the keyring is locked";
      return null;
    });
    render(<AiSettings />);
    fireEvent.change(field(), { target: { value: "a" } });
    expect(await screen.findByText(/Not saved/)).toBeInTheDocument();
    fireEvent.change(field(), { target: { value: "ab" } });
    await waitFor(() => expect(screen.queryByText(/Not saved/)).toBeNull());
  });

  it("hides the key until shown", async () => {
    renderWithStoredKey(null);
    expect(field()).toHaveAttribute("type", "password");
    expect(field()).toHaveAttribute("placeholder", "sk-ant-…");
    fireEvent.click(screen.getByTitle("Show"));
    expect(field()).toHaveAttribute("type", "text");
    fireEvent.click(screen.getByTitle("Hide"));
    expect(field()).toHaveAttribute("type", "password");
  });

  it("keeps the typed key on screen when saving fails and says it was not saved", async () => {
    renderWithStoredKey(null);
    fakeHost.fail("keychain_save", "Keyring save failed: Couldn't access platform secure storage: the keyring is locked");
    fireEvent.change(field(), { target: { value: KEY } });
    expect(await screen.findByText(/Not saved: Keyring save failed/)).toBeInTheDocument();
    expect(field().value).toBe(KEY);
    expect(document.body.textContent).not.toContain(KEY);
  });
});

describe("AI key test", () => {
  it("is disabled while the field is empty and enabled by one character", async () => {
    renderWithStoredKey(null);
    await waitFor(() => expect(fakeHost.callsOf("keychain_load")).toHaveLength(1));
    expect(testButton()).toBeDisabled();
    fireEvent.change(field(), { target: { value: "x" } });
    expect(testButton()).toBeEnabled();
  });

  it("sends one POST with the vendor's headers and body, disabled and labelled Testing… while it runs", async () => {
    const { fetchMock, settle } = deferredResponse();
    renderWithStoredKey(KEY);
    await waitFor(() => expect(field().value).toBe(KEY));
    fireEvent.click(testButton());
    expect(testButton()).toHaveTextContent("Testing…");
    expect(testButton()).toBeDisabled();
    expect(fetchMock).toHaveBeenCalledTimes(1);
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe("https://api.anthropic.com/v1/messages");
    expect(init.method).toBe("POST");
    expect(init.headers).toEqual({
      "Content-Type": "application/json",
      "x-api-key": KEY,
      "anthropic-version": "2023-06-01",
      "anthropic-dangerous-direct-browser-access": "true",
    });
    expect(JSON.parse(init.body as string)).toEqual({
      model: "claude-sonnet-4-20250514",
      max_tokens: 10,
      messages: [{ role: "user", content: "Hi" }],
    });
    await settle(new Response("{}", { status: 200 }));
    expect(testButton()).toHaveTextContent("Test Connection");
    expect(testButton()).toBeEnabled();
  });

  it.each([
    { outcome: "status 200", answer: () => new Response("{}", { status: 200 }), shown: "Success — API key valid", colour: "text-green" },
    { outcome: "status 204", answer: () => new Response(null, { status: 204 }), shown: "Success — API key valid", colour: "text-green" },
    { outcome: "status 401", answer: () => new Response('{"type":"error"}', { status: 401 }), shown: "Error: HTTP 401", colour: "text-red" },
    { outcome: "status 529", answer: () => new Response("", { status: 529 }), shown: "Error: HTTP 529", colour: "text-red" },
    { outcome: "a network failure", answer: () => new TypeError("Load failed"), shown: "Error: Load failed", colour: "text-red" },
    { outcome: "a failure without a message", answer: () => new Error(""), shown: "Error: request failed", colour: "text-red" },
    { outcome: "a failure that echoes the key", answer: () => new Error(`bad header ${KEY}`), shown: "Error: bad header …", colour: "text-red" },
  ])("shows the result of $outcome", async ({ answer, shown, colour }) => {
    const { settle } = deferredResponse();
    renderWithStoredKey(KEY);
    await waitFor(() => expect(field().value).toBe(KEY));
    fireEvent.click(testButton());
    await settle(answer());
    expect(screen.getByRole("status")).toHaveTextContent(shown);
    expect(screen.getByRole("status")).toHaveClass(colour);
  });

  it("clears the previous result when a new test starts", async () => {
    const { settle } = deferredResponse();
    renderWithStoredKey(KEY);
    await waitFor(() => expect(field().value).toBe(KEY));
    fireEvent.click(testButton());
    await settle(new Response("", { status: 401 }));
    fireEvent.click(testButton());
    expect(screen.queryByRole("status")).toBeNull();
  });
});

describe("AI behaviour", () => {
  it("stores the context lines and auto-suggest, and clears only the conversation history", () => {
    localStorage.setItem("ai.history", "[1,2]");
    localStorage.setItem("settings.aiContextLines", "35");
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    renderWithStoredKey(null);
    expect(screen.getByText("Context Lines — 35")).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText(/Context Lines/), { target: { value: "50" } });
    fireEvent.click(screen.getByRole("switch", { name: "Auto-suggest on error output" }));
    fireEvent.click(screen.getByRole("button", { name: "Clear Conversation History" }));
    expect(localStorage.getItem("ai.history")).toBeNull();
    expect(localStorage.getItem("settings.aiContextLines")).toBe("50");
    expect(localStorage.getItem("settings.aiAutoSuggest")).toBe("true");
    expect(alert).toHaveBeenCalledWith("AI conversation history cleared.");
  });
});
