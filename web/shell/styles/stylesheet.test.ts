// @vitest-environment node
// Compiles the application stylesheet with the utility generator, for the class names a screen uses.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { dirname, join } from "node:path";
import { compile } from "@tailwindcss/node";
import { beforeAll, describe, expect, it } from "vitest";

const shellDir = join(dirname(fileURLToPath(import.meta.url)), "..");
let css = "";

/** Every declaration block whose selector is exactly `selector`. */
function rulesFor(selector: string): string[] {
  const escaped = selector.replace(/[.*+?^${}()|[\]\\/:]/g, (c) => `\\${c}`);
  return [...css.matchAll(new RegExp(`(?:^|[\\s,}])${escaped}\\s*\\{([^}]*)\\}`, "g"))].map((m) => m[1]!.trim());
}

beforeAll(async () => {
  const compiler = await compile(readFileSync(join(shellDir, "styles.css"), "utf8"), { base: shellDir, onDependency: () => {} });
  css = compiler.build([
    "text-vintral-green/80",
    "border-vintral-border/50",
    "hover:bg-vintral-bg-card/70",
    "bg-vintral-green",
    "text-green",
    "bg-card",
    "border-border",
    "text-muted",
    "text-vintral-faint",
    "bg-green/10",
    "accent-green",
    "hover:text-green",
    "p-2",
    "card",
  ]);
});

describe("application stylesheet", () => {
  it.each([
    [".text-vintral-green\\/80", "color: #00ff9ccc"],
    [".border-vintral-border\\/50", "border-color: #ffffff80"],
    [".hover\\:bg-vintral-bg-card\\/70:hover", "background-color: #ffffffb3"],
    [".bg-vintral-green", "background-color: #00ff9c"],
  ])("the fixed family class %s is one rule with a fixed colour", (selector, declaration) => {
    expect(rulesFor(selector)).toEqual([`${declaration};`]);
  });

  it.each([
    [".text-green", "color: var(--green)"],
    [".bg-card", "background-color: var(--bg-card)"],
    [".border-border", "border-color: var(--border)"],
    [".text-muted", "color: var(--text-muted)"],
    [".text-vintral-faint", "color: var(--text-faint)"],
    [".accent-green", "accent-color: var(--green)"],
    [".hover\\:text-green:hover", "color: var(--green)"],
  ])("the role class %s follows the theme variable", (selector, declaration) => {
    expect(rulesFor(selector).join(" ")).toContain(declaration);
  });

  it("mixes an opacity suffix of a role class into the theme's colour", () => {
    expect(rulesFor(".bg-green\\/10").join(" ")).toContain("color-mix(in oklab, var(--green) 10%, transparent)");
  });

  it("places component classes after plain utilities, so they win on the same element", () => {
    expect(css.lastIndexOf(".card {")).toBeGreaterThan(css.indexOf(".p-2 {"));
  });

  it("orders the terminal's own rules after the reset, so its hidden input field stays hidden", () => {
    const order = /@layer ([\w\s,-]+);/.exec(css)?.[1]?.split(/\s*,\s*/) ?? [];
    expect(order.indexOf("vendor")).toBeGreaterThan(order.indexOf("base"));
    expect(order.indexOf("vendor")).toBeLessThan(order.indexOf("components"));
    expect(css).toMatch(/@layer vendor\s*\{[^]*\.xterm \.xterm-helper-textarea\s*\{[^}]*opacity: 0/);
  });

  it("asks the engine for the dark form of its own control parts", () => {
    expect(css).toMatch(/:root\s*\{\s*color-scheme: dark;/);
  });

  it("keeps the reset the screens were drawn against", () => {
    expect(css).toMatch(/::file-selector-button\s*\{\s*border-color: #e5e7eb;/);
    expect(css).toMatch(/textarea::placeholder\s*\{\s*color: #9ca3af;/);
    expect(css).toMatch(/button,\s*\[role="button"\]\s*\{\s*cursor: pointer;/);
  });
});
