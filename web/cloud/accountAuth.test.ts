import { describe, expect, it } from "vitest";
import { useAppStore } from "../shell/store";
import { ACCOUNT_EXISTS, createAccountWithEmail, failureText, signInWithEmail, type AccountAuth } from "./accountAuth";

type Answer = { data: { user: unknown; session: unknown }; error: unknown };

/** The client's auth with one fixed answer for both calls. */
function authAnswering(answer: Answer): AccountAuth {
  const call = async () => answer;
  return { signInWithPassword: call, signUp: call } as unknown as AccountAuth;
}

const user = (email: string | undefined, identities?: unknown[]) => ({ id: "u1", email, identities });

describe("account creation", () => {
  it.each([
    {
      name: "an empty identity list: the address is registered",
      answer: { data: { user: user("a@x.io", []), session: null }, error: null },
      outcome: new Error(ACCOUNT_EXISTS),
      signedIn: false,
    },
    {
      name: "a user without a session: waits for the e-mail confirmation",
      answer: { data: { user: user("a@x.io", [{}]), session: null }, error: null },
      outcome: "confirm-email",
      signedIn: false,
    },
    {
      name: "identities missing altogether is not an existing account",
      answer: { data: { user: user("a@x.io"), session: null }, error: null },
      outcome: "confirm-email",
      signedIn: false,
    },
    {
      name: "a session: signed in at once",
      answer: { data: { user: user("a@x.io", [{}]), session: { user: user("a@x.io") } }, error: null },
      outcome: "signed-in",
      signedIn: true,
    },
    {
      name: "a service error is thrown as it came",
      answer: { data: { user: null, session: null }, error: new Error("Password should be at least 6 characters") },
      outcome: new Error("Password should be at least 6 characters"),
      signedIn: false,
    },
  ])("$name", async ({ answer, outcome, signedIn }) => {
    const result = createAccountWithEmail("a@x.io", "pw", authAnswering(answer));
    if (outcome instanceof Error) await expect(result).rejects.toThrow(outcome.message);
    else await expect(result).resolves.toBe(outcome);
    expect(useAppStore.getState().isAuthenticated).toBe(signedIn);
  });
});

describe("sign-in", () => {
  it.each([
    { name: "a user with an address", email: "Real@x.io", expected: "Real@x.io" },
    { name: "a user without one: the typed address", email: undefined, expected: "typed@x.io" },
  ])("$name signs in", async ({ email, expected }) => {
    const outcome = await signInWithEmail("typed@x.io", "pw", authAnswering({ data: { user: user(email), session: {} }, error: null }));
    expect(outcome).toBe("signed-in");
    expect(useAppStore.getState()).toMatchObject({ isAuthenticated: true, userEmail: expected });
  });

  it("no user back leaves the store signed out", async () => {
    const outcome = await signInWithEmail("a@x.io", "pw", authAnswering({ data: { user: null, session: null }, error: null }));
    expect(outcome).toBe("no-user");
    expect(useAppStore.getState().isAuthenticated).toBe(false);
  });

  it("a wrong password is thrown with the service's text", async () => {
    const error = Object.assign(new Error("Invalid login credentials"), { status: 400 });
    await expect(signInWithEmail("a@x.io", "pw", authAnswering({ data: { user: null, session: null }, error }))).rejects.toBe(error);
  });
});

describe("failureText", () => {
  it.each([
    [new Error("boom"), "boom"],
    [{ message: "plain object" }, "plain object"],
    [new Error(""), "Fallback"],
    ["a bare string", "Fallback"],
    [null, "Fallback"],
  ])("%s gives %s", (error, expected) => {
    expect(failureText(error, "Fallback")).toBe(expected);
  });
});
