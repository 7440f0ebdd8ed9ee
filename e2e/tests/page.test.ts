import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, startDisplay, type App, type Display } from "../harness/index.js";
import { frontEndCloudSettings } from "../harness/cloud.js";

// The policy's cloud sources for the front end's cloud address: exactly that origin over http and ws
// on loopback; with https the service domain's sub-domains over https and wss.
function cloudSources(address: string): [string, string] {
  const url = new URL(address);
  if (url.protocol === "http:") return [url.origin, `ws://${url.host}`];
  const named = !/^[\d.]+$/.test(url.hostname) && !url.hostname.startsWith("[");
  const allowed = named && url.hostname.split(".").length >= 3 ? `*.${url.host.slice(url.host.indexOf(".") + 1)}` : url.host;
  return [`https://${allowed}`, `wss://${allowed}`];
}

// The start page as the window loads it: its origin, its policy and what the page may not do.
describe("the page in window main", () => {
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

  it("is a secure context on the built-in origin", async () => {
    const facts = await app.inPage<Record<string, unknown>>(`
      done({ origin: location.origin, secure: isSecureContext, uuid: crypto.randomUUID(),
             root: !!document.getElementById("root") });`);
    expect(facts.origin).toBe("app://localhost");
    expect(facts.secure).toBe(true);
    expect(facts.uuid).toMatch(/^[0-9a-f-]{36}$/);
    expect(facts.root).toBe(true);
  });

  it("serves HTML with the security policy and a nonce that stays the same in one run", async () => {
    const headers = await app.inPage<{ first: string | null; second: string | null; icon: string | null; type: string | null }>(`
      const first = await fetch("/index.html?x=1");
      const second = await fetch("/terminal/abc");
      const icon = await fetch("/vintral-icon.png");
      done({ first: first.headers.get("content-security-policy"), second: second.headers.get("content-security-policy"),
             icon: icon.headers.get("content-security-policy"), type: first.headers.get("content-type") });`);
    const [cloudHttp, cloudSocket] = cloudSources(frontEndCloudSettings().url);
    expect(headers.first?.startsWith(`default-src 'self'; connect-src 'self' ${cloudHttp} ${cloudSocket} https://`)).toBe(true);
    expect(headers.first).toMatch(/script-src 'self' 'sha256-[^']+'.* 'nonce-[^']+'$/);
    expect(headers.second).toBe(headers.first);
    expect(headers.icon).toBeNull();
    expect(headers.type).toMatch(/^text\/html/);
  });

  it("blocks inline scripts and requests to hosts outside the policy", async () => {
    const cloud = new URL(frontEndCloudSettings().url);
    const outcome = await app.inPage<{ inlineRan: boolean; violations: { directive: string; uri: string }[]; fetchFailed: boolean }>(`
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push({ directive: e.violatedDirective, uri: e.blockedURI }));
      const script = document.createElement("script");
      script.textContent = "window.__inlineRan = true;";
      document.body.appendChild(script);
      let fetchFailed = false;
      try { await fetch("http://127.0.0.1:9/blocked"); } catch { fetchFailed = true; }
      // The cloud address itself is allowed, whether or not anything answers there.
      await fetch(args[0] + "/auth/v1/health").catch(() => {});
      await new Promise((r) => setTimeout(r, 200));
      done({ inlineRan: window.__inlineRan === true, violations, fetchFailed });`, cloud.origin);
    expect(outcome.inlineRan).toBe(false);
    expect(outcome.fetchFailed).toBe(true);
    expect(outcome.violations.some((v) => v.directive.startsWith("script-src"))).toBe(true);
    const blocked = outcome.violations.filter((v) => v.directive === "connect-src").map((v) => v.uri);
    expect(blocked.some((uri) => uri.startsWith("http://127.0.0.1:9"))).toBe(true);
    expect(blocked.filter((uri) => uri.startsWith(cloud.origin))).toEqual([]);
  });

  it("cannot leave the built-in origin or open a second view", async () => {
    const outcome = await app.inPage<{ opened: boolean; origin: string }>(`
      const opened = window.open("https://example.com/") !== null;
      const link = document.createElement("a");
      link.href = "http://127.0.0.1:9/elsewhere";
      document.body.appendChild(link);
      link.click();
      await new Promise((r) => setTimeout(r, 500));
      done({ opened, origin: location.origin });`);
    expect(outcome.opened).toBe(false);
    expect(outcome.origin).toBe("app://localhost");
    expect(await app.driver.getCurrentUrl()).toMatch(/^app:\/\/localhost\//);
  });
});
