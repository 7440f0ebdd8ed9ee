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

/** The whole canvas as raw 8-bit RGB, row by row, with its size. */
export async function canvasRgb(app: App): Promise<{ width: number; height: number; rgb: Buffer }> {
  const out = (await app.driver.executeScript(
    `const c = document.querySelector("canvas[aria-label='Remote desktop']");
     const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
     const rgb = new Uint8Array(c.width * c.height * 3);
     for (let i = 0, j = 0; i < d.length; i += 4, j += 3) { rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2]; }
     let text = "";
     for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
     return { width: c.width, height: c.height, rgb: btoa(text) };`,
  )) as { width: number; height: number; rgb: string };
  return { width: out.width, height: out.height, rgb: Buffer.from(out.rgb, "base64") };
}

/** How many pixels of two raw RGB pictures of the same size differ. */
export function differingPixels(a: Buffer, b: Buffer): number {
  if (a.length !== b.length) return Math.max(a.length, b.length) / 3;
  let count = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) count++;
  }
  return count;
}
