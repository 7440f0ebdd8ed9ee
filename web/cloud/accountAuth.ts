// Sign-in and account creation with e-mail and password, shared by the Cloud page and onboarding.
// Loading the account's data is left to the auth wiring, which reacts to the new session.
import type { SupabaseClient } from "@supabase/supabase-js";
import { useAppStore } from "../shell/store";
import { cloudClient } from "./client";

export const ACCOUNT_EXISTS = "An account with this email already exists. Please sign in instead.";
export const CONFIRM_EMAIL = "Check your email to confirm your account, then sign in.";

/** "signed-in": the store says so; "confirm-email": the service waits for the user to confirm; "no-user": nothing came back. */
export type AuthOutcome = "signed-in" | "confirm-email" | "no-user";

export type AccountAuth = Pick<SupabaseClient["auth"], "signInWithPassword" | "signUp">;

function markSignedIn(userEmail: string | undefined, typedEmail: string): void {
  const store = useAppStore.getState();
  store.setIsAuthenticated(true);
  store.setUserEmail(userEmail || typedEmail);
}

/** Signs in; a service error is thrown as it came. */
export async function signInWithEmail(email: string, password: string, auth: AccountAuth = cloudClient.auth): Promise<AuthOutcome> {
  const { data, error } = await auth.signInWithPassword({ email, password });
  if (error) throw error;
  if (!data.user) return "no-user";
  markSignedIn(data.user.email, email);
  return "signed-in";
}

/**
 * Creates the account. An empty identity list means the address is already registered (the service
 * answers so instead of an error, to not reveal accounts); a user without a session waits for the
 * e-mail confirmation.
 */
export async function createAccountWithEmail(
  email: string,
  password: string,
  auth: AccountAuth = cloudClient.auth,
): Promise<AuthOutcome> {
  const { data, error } = await auth.signUp({ email, password });
  if (error) throw error;
  if (data.user && Array.isArray(data.user.identities) && data.user.identities.length === 0) {
    throw new Error(ACCOUNT_EXISTS);
  }
  if (!data.session) return data.user ? "confirm-email" : "no-user";
  markSignedIn(data.session.user.email ?? data.user?.email, email);
  return "signed-in";
}

/** The text of a failure for the user: its message, or the fallback when it has none. */
export function failureText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "object" && error !== null && "message" in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === "string" && message) return message;
  }
  return fallback;
}
