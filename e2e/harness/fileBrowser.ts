import type { WebElement } from "selenium-webdriver";
import type { App } from "./app.js";

/** The names of the file browser's rows now in the page (only those near the visible part exist). */
export async function listedNames(app: App): Promise<string[]> {
  return (await app.driver.executeScript(
    `return Array.from(document.querySelectorAll('[data-testid="file-name"]'), (n) => n.textContent);`,
  )) as string[];
}

/** Waits until the browser's rows satisfy `test`; returns the names. */
export async function waitForNames(app: App, test: (names: string[]) => boolean, message: string, timeoutMs = 20_000): Promise<string[]> {
  let names: string[] = [];
  await app.driver
    .wait(async () => test((names = await listedNames(app))), timeoutMs, message)
    .catch((error: unknown) => {
      throw new Error(`${String(error)}\n--- rows ---\n${names.join("\n")}`);
    });
  return names;
}

/**
 * The row showing `name`, scrolled into view: the list is scrolled through until that row exists.
 * Null when no row of the folder has that name.
 */
export async function rowNamed(app: App, name: string): Promise<WebElement | null> {
  const found = (await app.driver.executeAsyncScript(
    `const [wanted, finish] = arguments;
     const rows = document.querySelector('[data-testid="file-rows"]');
     const find = () => Array.from(rows.querySelectorAll('[role="row"]')).find(
       (row) => row.querySelector('[data-testid="file-name"]').textContent === wanted);
     rows.scrollTop = 0;
     const step = () => requestAnimationFrame(() => requestAnimationFrame(() => {
       const row = find();
       if (row) { row.scrollIntoView({ block: "nearest" }); finish(row); return; }
       if (rows.scrollTop + rows.clientHeight >= rows.scrollHeight) { finish(null); return; }
       rows.scrollTop += rows.clientHeight;
       step();
     }));
     step();`,
    name,
  )) as WebElement | null;
  return found;
}

/** Double-clicks the row named `name`, as the user opens a folder. */
export async function openRow(app: App, name: string): Promise<void> {
  const row = await rowNamed(app, name);
  if (!row) throw new Error(`no row named ${JSON.stringify(name)}: ${(await listedNames(app)).join(", ")}`);
  await app.driver.actions({ async: true }).doubleClick(row).perform();
}

/** Clicks the row named `name`. */
export async function clickRow(app: App, name: string): Promise<WebElement> {
  const row = await rowNamed(app, name);
  if (!row) throw new Error(`no row named ${JSON.stringify(name)}`);
  await app.driver.actions({ async: true }).click(row).perform();
  return row;
}

/** The path display's folder names, in order. */
export async function crumbs(app: App): Promise<string[]> {
  return (await app.driver.executeScript(
    `return Array.from(document.querySelectorAll('nav[aria-label="Path"] button'), (b) => b.textContent).slice(1);`,
  )) as string[];
}
