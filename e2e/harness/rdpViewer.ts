// Driving the RDP viewer in the window: the server record, the credentials dialog, the canvas.
import { By, type WebElement } from "selenium-webdriver";
import type { App } from "./app.js";

export interface RdpTestServer {
  id: string;
  name: string;
  host: string;
  port: number;
  username: string;
}

/** Puts an RDP server into the application's store, as the inventory would. */
export async function addRdpServer(app: App, server: RdpTestServer): Promise<void> {
  await app.inPage(
    `window.__VINTRAL_AUTOMATION__.store.getState().addServer({
       environment: "other", colour: "#00FF41", tags: [], orderIndex: 0, connectionType: "rdp", useMosh: false,
       status: "online", cpuUsage: 0, os: "Windows", isConnected: false, authMethod: "password", ...args[0] });
     done(null);`,
    server,
  );
}

/** The viewer's state as its pill shows it ("prompting", "connected", ...). */
export async function viewState(app: App): Promise<string | null> {
  return (await app.driver.executeScript(`return document.querySelector("[data-state]")?.dataset.state ?? null;`)) as string | null;
}

export async function waitForViewState(app: App, state: string, timeoutMs = 30_000): Promise<void> {
  let last: string | null = null;
  await app.driver
    .wait(async () => (last = await viewState(app)) === state, timeoutMs)
    .catch(async () => {
      const error = await app.driver.executeScript(`return document.querySelector("[data-testid=rdp-error]")?.textContent ?? "";`);
      throw new Error(`the viewer stayed "${last}" instead of "${state}" ${error ? `(${String(error)})` : ""}`);
    });
}

export async function canvas(app: App): Promise<WebElement> {
  return app.driver.findElement(By.css("canvas[aria-label='Remote desktop']"));
}

/** RGBA of canvas pixels at remote-desktop coordinates. */
export async function canvasPixels(app: App, points: [number, number][]): Promise<number[][]> {
  return (await app.driver.executeScript(
    `const c = document.querySelector("canvas[aria-label='Remote desktop']");
     const g = c.getContext("2d");
     return arguments[0].map(([x, y]) => Array.from(g.getImageData(x, y, 1, 1).data));`,
    points,
  )) as number[][];
}
