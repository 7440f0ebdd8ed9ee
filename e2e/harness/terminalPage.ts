import { By, Key } from "selenium-webdriver";
import type { App } from "./app.js";

export { Key };

/** The server record fields the terminal reads; the rest as the inventory would fill them. */
export interface TestServer {
  id: string;
  name: string;
  host: string;
  port: number;
  username: string;
  authMethod?: "password" | "key";
}

/** Puts a server into the application's store, as adding it in the inventory would. */
export async function addServer(app: App, server: TestServer): Promise<void> {
  await app.inPage(
    `const hook = window.__VINTRAL_AUTOMATION__;
     if (!hook) throw new Error("the page exposes no automation handle");
     hook.store.getState().addServer({
       environment: "other", colour: "#00FF41", tags: [], orderIndex: 0, connectionType: "ssh", useMosh: false,
       status: "online", cpuUsage: 0, os: "Linux", isConnected: false, authMethod: "password", ...args[0] });
     done(null);`,
    server,
  );
}

/** Navigates inside the window, as a link would. */
export async function goTo(app: App, path: string): Promise<void> {
  await app.inPage(
    `history.pushState(null, "", args[0]); dispatchEvent(new PopStateEvent("popstate")); done(null);`,
    path,
  );
}

export async function currentPath(app: App): Promise<string> {
  return (await app.driver.executeScript("return location.pathname;")) as string;
}

/** The visible rows of the terminal, as text. */
export async function screenRows(app: App): Promise<string[]> {
  const rows = (await app.driver.executeScript(
    `return Array.from(document.querySelectorAll(".xterm-rows > div"), (row) => row.textContent);`,
  )) as string[];
  return rows.map((row) => row.replace(/\u00a0/g, " ").replace(/\s+$/, ""));
}

export async function screenText(app: App): Promise<string> {
  return (await screenRows(app)).join("\n");
}

/** Waits until the visible terminal text satisfies `test`; returns that text. */
export async function waitForScreen(
  app: App,
  test: (text: string) => boolean,
  message: string,
  timeoutMs = 20_000,
): Promise<string> {
  let text = "";
  await app.driver.wait(
    async () => {
      text = await screenText(app);
      return test(text);
    },
    timeoutMs,
    message,
  ).catch((error: unknown) => {
    throw new Error(`${String(error)}\n--- screen ---\n${text}`);
  });
  return text;
}

/** Types into the terminal as the user does: keyboard input to the emulator's input element. */
export async function typeInTerminal(app: App, ...keys: string[]): Promise<void> {
  const input = await app.driver.findElement(By.css(".xterm-helper-textarea"));
  await input.sendKeys(...keys);
}

/**
 * Types `text` exactly into whatever has the keyboard focus, through the engine's key actions ("\n"
 * presses Enter). Capitals are typed with Shift held: the element's sendKeys lost Shift in a second
 * terminal, turning "aB3" into "ab3".
 */
export async function typeText(app: App, text: string): Promise<void> {
  let actions = app.driver.actions({ async: true });
  for (const char of text) {
    if (char === "\n") actions = actions.sendKeys(Key.ENTER);
    else if (char !== char.toLowerCase()) actions = actions.keyDown(Key.SHIFT).sendKeys(char).keyUp(Key.SHIFT);
    else actions = actions.sendKeys(char);
  }
  await actions.perform();
}

/** The store's sessions, without their server copies. */
export async function sessions(app: App): Promise<{ id: string; status: string; error?: string; serverId: string }[]> {
  return (await app.driver.executeScript(
    `return window.__VINTRAL_AUTOMATION__.store.getState().sessions.map(
       (s) => ({ id: s.id, status: s.status, error: s.error, serverId: s.server.id }));`,
  )) as { id: string; status: string; error?: string; serverId: string }[];
}
