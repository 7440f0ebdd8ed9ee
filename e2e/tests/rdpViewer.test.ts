import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { By, Key } from "selenium-webdriver";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { startRdpShadow, type RdpShadow } from "../harness/rdpShadow.js";
import {
  addRdpServer,
  canvas,
  canvasPixels,
  canvasRgb,
  differingPixels,
  viewState,
  waitForViewState,
} from "../harness/rdpViewer.js";
import { pngPixel } from "../harness/screenshot.js";
import { currentPath, goTo, sessions } from "../harness/terminalPage.js";

// A 32 × 24 tile that is not symmetric in any direction, so a shifted, mirrored or scaled picture
// does not match the server's screen by accident.
function tileBitmap(): string {
  const width = 32;
  const height = 24;
  const bytes: string[] = [];
  for (let y = 0; y < height; y++) {
    for (let byte = 0; byte < width / 8; byte++) {
      let value = 0;
      for (let bit = 0; bit < 8; bit++) {
        const x = byte * 8 + bit;
        if ((x * 3 + y * 5) % 11 < 4 || (x === y && x < 20)) value |= 1 << bit;
      }
      bytes.push(`0x${value.toString(16).padStart(2, "0")}`);
    }
  }
  return `#define tile_width ${width}\n#define tile_height ${height}\nstatic unsigned char tile_bits[] = {\n${bytes.join(", ")}\n};\n`;
}

// The RDP viewer in the real window against FreeRDP's shadow server: the credentials dialog, the
// picture, keyboard and mouse, fit to window and disconnect.
describe("RDP viewer in the window", () => {
  let display: Display;
  let shadow: RdpShadow;
  let app: App;
  let certsDir: string;
  const serverId = `rdp-e2e-${Date.now()}`;

  beforeAll(async () => {
    // Server certificates the host pins go to a file of this run, not to the user's data folder.
    certsDir = mkdtempSync(join(tmpdir(), "vintral-rdp-certs-"));
    process.env.VINTRAL_RDP_KNOWN_CERTS = join(certsDir, "known-certs");
    display = await startDisplay({ windowManager: true });
    shadow = await startRdpShadow();
    const tile = join(tmpdir(), `vintral-tile-${process.pid}.xbm`);
    writeFileSync(tile, tileBitmap());
    await shadow.x11("xsetroot", ["-bitmap", tile, "-fg", "#ff8800", "-bg", "#1144cc"]);
    app = await startApp({ display });
    await app.driver.manage().window().setRect({ width: 1100, height: 700 });
    await app.driver
      .wait(() => app.driver.executeScript("return window.__VINTRAL_AUTOMATION__.store.getState().servers.length > 0"), 15_000)
      .catch(() => {});
    await addRdpServer(app, { id: serverId, name: "shadow", host: shadow.host, port: shadow.nlaPort, username: shadow.user });
  });

  afterAll(async () => {
    await app?.close();
    await shadow?.stop();
    await display?.stop();
    rmSync(certsDir, { recursive: true, force: true });
  });

  it("connects through the dialog and shows the server's screen", async () => {
    await goTo(app, `/rdp/${serverId}`);
    await waitForViewState(app, "prompting", 10_000);
    const dialog = await app.driver.findElement(By.css("[role=dialog][aria-modal=true]"));
    expect(await dialog.getAttribute("textContent")).toContain(`Remote Desktop at ${shadow.host}:${shadow.nlaPort}`);
    const username = await dialog.findElement(By.css("input[autocomplete=username]"));
    expect(await username.getAttribute("value")).toBe(shadow.user);
    // The password field has the focus, as the user name is filled in.
    await app.driver.wait(
      async () => (await app.driver.executeScript("return document.activeElement?.type")) === "password",
      5_000,
    );
    await app.driver.switchTo().activeElement().sendKeys(shadow.password, Key.ENTER);

    await waitForViewState(app, "connected");
    const [session] = await sessions(app);
    expect(session).toMatchObject({ serverId, status: "connected" });
    const surface = await canvas(app);
    await app.driver.wait(async () => (await surface.getAttribute("width")) === String(shadow.width), 10_000);
    expect(await surface.getAttribute("height")).toBe(String(shadow.height));

    // Every sampled pixel equals the server's own screen.
    const points: [number, number][] = [];
    for (let y = 3; y < shadow.height; y += 61) for (let x = 5; x < shadow.width; x += 47) points.push([x, y]);
    points.push([0, 0], [shadow.width - 1, shadow.height - 1]);
    const screen = await shadow.screenshot();
    const expected = points.map(([x, y]) => pngPixel(screen, x, y).slice(0, 3));
    expect(new Set(expected.map(String)).size).toBe(2);
    let drawn: number[][] = [];
    await app.driver
      .wait(async () => {
        drawn = (await canvasPixels(app, points)).map((rgba) => rgba.slice(0, 3));
        return drawn.every((pixel, i) => String(pixel) === String(expected[i]));
      }, 20_000)
      .catch(() => {});
    expect(drawn).toEqual(expected);
  });

  // While the whole screen changes faster than the page draws, frames are dropped and merged; once
  // the changes stop, the page must still end on the server's current picture, every pixel of it.
  // The session's bitmaps are lossless at 32 bits per pixel, so the match is exact.
  it("after a full-screen animation stops, the canvas equals the server's screen pixel for pixel", async () => {
    const animation = shadow.spawnX11("bash", [
      "-c",
      'i=0; while :; do xsetroot -solid "#$(printf %02x%02x%02x $((i % 256)) $((i * 7 % 256)) $((i * 13 % 256)))"; i=$((i + 1)); done',
    ]);
    try {
      await new Promise((r) => setTimeout(r, 5_000));
    } finally {
      await animation.stop();
    }
    // A last change with structure in it, so a shifted or partly drawn picture cannot pass.
    const tile = join(tmpdir(), `vintral-tile-end-${process.pid}.xbm`);
    writeFileSync(tile, tileBitmap());
    await shadow.x11("xsetroot", ["-bitmap", tile, "-fg", "#22dd66", "-bg", "#aa1133"]);
    rmSync(tile, { force: true });

    const screen = await shadow.screenRgb();
    expect(screen.length).toBe(shadow.width * shadow.height * 3);
    let differing = -1;
    let size = "";
    await app.driver
      .wait(async () => {
        const drawn = await canvasRgb(app);
        size = `${drawn.width}x${drawn.height}`;
        differing = differingPixels(drawn.rgb, screen);
        return differing === 0;
      }, 20_000, undefined, 500)
      .catch(() => {});
    expect(size).toBe(`${shadow.width}x${shadow.height}`);
    expect(differing).toBe(0);
    expect(await viewState(app)).toBe("connected");
  });

  it("a key typed on the canvas reaches the X server, and a click lands where it points in the scaled picture", async () => {
    const input = await shadow.recordInput();
    try {
      const surface = await canvas(app);
      const rect = (await app.driver.executeScript(
        `const r = arguments[0].getBoundingClientRect(); return { width: r.width, height: r.height };`,
        surface,
      )) as { width: number; height: number };
      // Fit mode stretches the remote desktop over the viewer's area.
      expect(Math.round(rect.width)).not.toBe(shadow.width);

      // Remote pixel (300, 200): its place in the displayed picture, from the element's centre.
      const target = { x: 300, y: 200 };
      const offset = {
        x: Math.round(((target.x + 0.5) / shadow.width) * rect.width - rect.width / 2),
        y: Math.round(((target.y + 0.5) / shadow.height) * rect.height - rect.height / 2),
      };
      await app.driver.actions().move({ origin: surface, x: offset.x, y: offset.y }).click().perform();
      await app.driver.actions().sendKeys("q").perform();

      await app.driver.wait(() => /KeyRelease/.test(input.seen()) && /ButtonRelease/.test(input.seen()), 10_000).catch(() => {});
      expect(input.seen()).toMatch(/KeyPress[\s\S]*\(keysym 0x71, q\)/);
      expect(input.seen()).toMatch(/ButtonPress[\s\S]*button 1/);
      const location = await shadow.x11("xdotool", ["getmouselocation"]);
      const [, x, y] = /x:(\d+) y:(\d+)/.exec(location)!.map(Number);
      const tolerance = Math.ceil(shadow.width / rect.width);
      expect(Math.abs(x! - target.x)).toBeLessThanOrEqual(tolerance);
      expect(Math.abs(y! - target.y)).toBeLessThanOrEqual(tolerance);
    } finally {
      input.stop();
    }
  });

  it("fit mode asks for the new area's size once the window has changed size", async () => {
    const surface = await canvas(app);
    expect(await surface.getAttribute("data-asked-size")).toBeNull();
    await app.driver.manage().window().setRect({ width: 900, height: 600 });
    await app.driver.wait(async () => (await surface.getAttribute("data-asked-size")) !== null, 10_000);
    const area = (await app.driver.executeScript(
      `const c = document.querySelector("canvas[aria-label='Remote desktop']").parentElement;
       return { width: c.clientWidth, height: c.clientHeight, ratio: devicePixelRatio };`,
    )) as { width: number; height: number; ratio: number };
    const even = (n: number) => Math.floor(n * area.ratio) - (Math.floor(n * area.ratio) % 2);
    expect(await surface.getAttribute("data-asked-size")).toBe(`${even(area.width)}x${even(area.height)}`);
    expect(await viewState(app)).toBe("connected");
  });

  it("Disconnect ends the session and returns to the start", async () => {
    const [session] = await sessions(app);
    await app.driver.findElement(By.css("button[title=Disconnect]")).click();
    await app.driver.wait(async () => (await currentPath(app)) === "/", 10_000);
    expect(await sessions(app)).toEqual([]);
    expect(await app.invoke("rdp_is_connected", { id: session!.id })).toEqual({ ok: true, value: false });
  });

  it("a changed server certificate is refused with both fingerprints in the error view", async () => {
    const store = process.env.VINTRAL_RDP_KNOWN_CERTS!;
    const key = `${shadow.host}:${shadow.nlaPort}`;
    const line = readFileSync(store, "utf8").split("\n").find((l) => l.startsWith(`${key} `));
    expect(line).toBeDefined();
    const pinned = line!.slice(key.length + 1);
    const recorded = Array.from({ length: 32 }, () => "ab").join(":");
    writeFileSync(store, `${key} ${recorded}\n`);

    await goTo(app, `/rdp/${serverId}`);
    await waitForViewState(app, "prompting", 10_000);
    await app.driver.wait(
      async () => (await app.driver.executeScript("return document.activeElement?.type")) === "password",
      5_000,
    );
    await app.driver.switchTo().activeElement().sendKeys(shadow.password, Key.ENTER);
    await waitForViewState(app, "error");
    const text = (await app.driver.findElement(By.css("[data-testid=rdp-error]")).getAttribute("textContent")) as string;
    expect(text).toContain(pinned);
    expect(text).toContain(recorded);
  });
});
