import { invoke } from "../shell/bridge";

/**
 * Hands a clicked web address from terminal output to the system's browser. Output comes from the
 * remote machine, so only http and https addresses leave the terminal, and never into this window.
 */
export function openWebLink(uri: string): void {
  let url: URL;
  try {
    url = new URL(uri);
  } catch {
    return;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return;
  invoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
}
