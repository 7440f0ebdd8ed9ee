// The user's AI vendor key lives in the system's credential store, never in local storage.
import { invoke } from "../bridge";

export const AI_KEY_SERVICE = "vintral.ai.apikey";
export const AI_KEY_NAME = "anthropic";

/** The stored key, or "" when none is stored or the store cannot be read. */
export async function loadAiKey(): Promise<string> {
  try {
    const value = await invoke<unknown>("keychain_load", { service: AI_KEY_SERVICE, key: AI_KEY_NAME });
    return typeof value === "string" ? value : "";
  } catch {
    return "";
  }
}

/** Stores the key; rejects with the host's message text, which never holds the key. */
export function saveAiKey(value: string): Promise<void> {
  return invoke<void>("keychain_save", { service: AI_KEY_SERVICE, key: AI_KEY_NAME, value });
}
