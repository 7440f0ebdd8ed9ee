// The signed-in cloud session as the rest of the front end sees it.
import type { AuthChangeEvent, Session } from "@supabase/supabase-js";
import { cloudClient } from "./client";

export type CloudSession = Session;
export type CloudAuthEvent = AuthChangeEvent;

export interface CloudAuthSubscription {
  unsubscribe(): void;
}

export const NOT_AUTHENTICATED = "Not authenticated";

/** The current session (with the user's id and e-mail address), or null when signed out. */
export async function getCloudSession(): Promise<CloudSession | null> {
  const { data } = await cloudClient.auth.getSession();
  return data.session;
}

/**
 * Calls `handler` for every change of the session: `INITIAL_SESSION` once after subscribing,
 * `SIGNED_IN` on sign-in, and events without a session on sign-out.
 */
export function onCloudAuthChange(
  handler: (event: CloudAuthEvent, session: CloudSession | null) => void,
): CloudAuthSubscription {
  const { data } = cloudClient.auth.onAuthStateChange((event, session) => handler(event, session));
  return data.subscription;
}

export async function cloudSignOut(): Promise<void> {
  const { error } = await cloudClient.auth.signOut();
  if (error) throw error;
}

/** The signed-in user's id; every read, write and delete is confined to that user's rows. */
export async function requireUserId(): Promise<string> {
  const session = await getCloudSession();
  if (!session) throw new Error(NOT_AUTHENTICATED);
  return session.user.id;
}
