// Login prompts of a connecting session, listened to from before the connect starts: the view may
// start listening only after the host has asked, and then takes the waiting prompt from here at once
// instead of waiting for the host to ask again.
import { listen, type UnlistenFn } from "../shell/bridge";

type PromptHandler = (payload: unknown) => void;

interface Inbox {
  waiting: unknown;
  handlers: Set<PromptHandler>;
  unlisten: UnlistenFn | null;
  open: boolean;
}

const inboxes = new Map<string, Inbox>();

function nonceOf(payload: unknown): unknown {
  return typeof payload === "object" && payload !== null ? (payload as { nonce?: unknown }).nonce : undefined;
}

/** Starts holding the session's prompts; resolves once the host delivers them here. Never rejects. */
export async function openPromptInbox(sessionId: string): Promise<void> {
  const inbox: Inbox = { waiting: undefined, handlers: new Set(), unlisten: null, open: true };
  inboxes.set(sessionId, inbox);
  try {
    const unlisten = await listen<unknown>(`ssh-auth-prompt-${sessionId}`, (event) => {
      if (!inbox.open) return;
      inbox.waiting = event.payload;
      for (const handler of [...inbox.handlers]) handler(event.payload);
    });
    if (inbox.open) inbox.unlisten = unlisten;
    else unlisten();
  } catch {
    // Without the host's events the view's own subscription is all there is.
  }
}

/** The connect has ended: no prompt of the session waits any more. */
export function closePromptInbox(sessionId: string): void {
  const inbox = inboxes.get(sessionId);
  if (!inbox) return;
  inbox.open = false;
  inbox.unlisten?.();
  inboxes.delete(sessionId);
}

/** Hands `handler` the prompt waiting now (if any), then every later one; returns the unsubscribe. */
export function subscribeToPrompts(sessionId: string, handler: PromptHandler): () => void {
  const inbox = inboxes.get(sessionId);
  if (!inbox) return () => {};
  inbox.handlers.add(handler);
  if (inbox.waiting !== undefined) handler(inbox.waiting);
  return () => inbox.handlers.delete(handler);
}

/** The prompt with `nonce` was answered: a view opened later must not show it again. */
export function promptAnswered(sessionId: string, nonce: number): void {
  const inbox = inboxes.get(sessionId);
  if (inbox && nonceOf(inbox.waiting) === nonce) inbox.waiting = undefined;
}
