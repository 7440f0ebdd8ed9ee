import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { pngPixel, pngSize } from "../harness/screenshot.js";

// Themes, the fixed colour family and the page's own content, as the real window paints them.
describe("themes and page content in window main", () => {
  let display: Display;
  let app: App;

  beforeAll(async () => {
    display = await startDisplay();
    app = await startApp({ display });
  });
  afterAll(async () => {
    await app?.close();
    await display?.stop();
  });

  /** Stores a theme id as Settings would and loads the page again, as the next start of the application does. */
  async function restartPageWithTheme(themeId: string): Promise<void> {
    await app.driver.executeScript(`localStorage.setItem("app.theme", arguments[0]);`, themeId);
    await app.driver.navigate().refresh();
    // The entry applies the stored theme before its first render; wait until it has run.
    await app.driver.wait(
      () => app.driver.executeScript(`return document.readyState === "complete" && !!window.__VINTRAL_AUTOMATION__`),
      15_000,
      "the page's entry did not run after the reload",
    );
    // The signed-out window shows the onboarding overlay over the start route, and the start route
    // draws the fleet's cards (fading in) over the root background. Hide both through the element's
    // own style, since a later check counts the page's style elements.
    await app.driver.executeScript(`
      const hide = () => {
        document.querySelectorAll('[data-testid="onboarding-overlay"]')
          .forEach((overlay) => overlay.style.setProperty("display", "none", "important"));
        document.querySelectorAll('[data-testid="fleet-overview"]')
          .forEach((fleet) => fleet.style.setProperty("visibility", "hidden", "important"));
      };
      hide();
      new MutationObserver(hide).observe(document.body, { childList: true, subtree: true });`);
  }

  /** The colour at the window's centre, as RGB: the root background while no screen or overlay covers the start route. */
  async function paintedCentre(): Promise<number[]> {
    // The view's snapshot waits for the next drawn frame, which an idle page never asks for:
    // keep one corner pixel changing until the shot is taken.
    await app.driver.executeScript(`
      const ticker = document.createElement("div");
      ticker.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none";
      document.body.appendChild(ticker);
      let frames = 0;
      const tick = () => {
        ticker.style.opacity = frames % 2 ? "0.01" : "0.02";
        if (++frames < 600) requestAnimationFrame(tick); else ticker.remove();
      };
      requestAnimationFrame(tick);`);
    const png = Buffer.from(await app.driver.takeScreenshot(), "base64");
    const { width, height } = pngSize(png);
    return pngPixel(png, Math.floor(width / 2), Math.floor(height / 2)).slice(0, 3);
  }

  /** Computed colours of probe elements carrying the given classes. */
  async function probeColours(): Promise<Record<string, string>> {
    return app.inPage<Record<string, string>>(`
      const probes = { fixed: "text-vintral-green/80", fixedBorder: "border-vintral-border/50", role: "text-green", card: "card" };
      const result = {};
      for (const [name, className] of Object.entries(probes)) {
        const element = document.createElement("div");
        element.className = className;
        document.body.appendChild(element);
        const style = getComputedStyle(element);
        result[name] = name === "card" ? style.backgroundColor : name === "fixedBorder" ? style.borderTopColor : style.color;
        element.remove();
      }
      done(result);`);
  }

  it("paints the stored theme at start, and another one after a restart", async () => {
    await restartPageWithTheme("ember");
    expect(await app.driver.executeScript(`return getComputedStyle(document.getElementById("root")).backgroundColor`)).toBe(
      "rgb(14, 14, 14)",
    );
    expect(await paintedCentre()).toEqual([14, 14, 14]);

    await restartPageWithTheme("midnight");
    expect(await paintedCentre()).toEqual([10, 14, 26]);
    expect(await app.driver.executeScript(`return localStorage.getItem("app.theme")`)).toBe("midnight");
  });

  it("repaints at once when the theme changes while the page runs", async () => {
    await restartPageWithTheme("phosphor");
    expect(await paintedCentre()).toEqual([0, 0, 0]);
    await app.driver.executeScript(`window.__VINTRAL_AUTOMATION__.store.getState().setThemeID("dracula");`);
    expect(await paintedCentre()).toEqual([40, 42, 54]);
    expect(await app.driver.executeScript(`return localStorage.getItem("app.theme")`)).toBe("dracula");
  });

  it("starts in the default theme when the stored id names no theme, and stores the default", async () => {
    await restartPageWithTheme("solarized");
    expect(await paintedCentre()).toEqual([0, 0, 0]);
    expect(await app.driver.executeScript(`return localStorage.getItem("app.theme")`)).toBe("phosphor");
  });

  it("keeps the fixed colour family across themes while role classes follow the theme", async () => {
    await restartPageWithTheme("phosphor");
    const phosphor = await probeColours();
    await restartPageWithTheme("ember");
    const ember = await probeColours();

    expect(phosphor.fixed).toBe("rgba(0, 255, 156, 0.8)");
    expect(ember.fixed).toBe(phosphor.fixed);
    expect(phosphor.fixedBorder).toBe("rgba(255, 255, 255, 0.5)");
    expect(ember.fixedBorder).toBe(phosphor.fixedBorder);
    expect(phosphor.role).toBe("rgb(0, 255, 65)");
    expect(ember.role).toBe("rgb(232, 168, 56)");
    expect(phosphor.card).toBe("rgba(255, 255, 255, 0.04)");
    expect(ember.card).toBe("rgb(25, 25, 25)");
  });

  it("holds no inline script or style element and loads no data: font", async () => {
    const page = await app.inPage<{
      inlineScripts: number;
      styleElements: number;
      scripts: string[];
      sheets: string[];
      dataFonts: number;
      violations: string[];
      path: string;
    }>(`
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective + " " + e.blockedURI));
      const store = window.__VINTRAL_AUTOMATION__.store.getState();
      store.setThemeID("arctic");
      store.setFontID("inter");
      history.pushState(null, "", "/no-such-screen");
      dispatchEvent(new PopStateEvent("popstate"));
      await new Promise((r) => setTimeout(r, 300));
      const sheets = [...document.querySelectorAll('link[rel="stylesheet"]')].map((link) => link.href);
      let dataFonts = 0;
      for (const href of sheets.filter((href) => href.startsWith(location.origin))) {
        const text = await (await fetch(href)).text();
        dataFonts += (text.match(/url\\(\\s*["']?data:(?:font\\/|application\\/(?:x-)?font)/g) ?? []).length;
      }
      done({
        inlineScripts: document.querySelectorAll("script:not([src])").length,
        styleElements: document.querySelectorAll("style").length,
        scripts: [...document.scripts].map((script) => script.src),
        sheets,
        dataFonts,
        violations,
        path: location.pathname,
      });`);
    expect(page.inlineScripts).toBe(0);
    expect(page.styleElements).toBe(0);
    expect(page.dataFonts).toBe(0);
    expect(page.violations).toEqual([]);
    expect(page.path).toBe("/");
    expect(page.scripts).toEqual([expect.stringMatching(/^app:\/\/localhost\/assets\/[^/]+\.js$/)]);
    expect(page.sheets.filter((href) => href.startsWith("app://localhost/"))).toEqual([
      expect.stringMatching(/^app:\/\/localhost\/assets\/[^/]+\.css$/),
    ]);
  });
});
