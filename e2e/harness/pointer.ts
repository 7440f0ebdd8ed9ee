import { Button, Origin, type WebDriver, type WebElement } from "selenium-webdriver";

/** A point in the window's viewport, in CSS pixels. */
export interface Point {
  x: number;
  y: number;
}

export async function centreOf(element: WebElement): Promise<Point> {
  const rect = await element.getRect();
  return { x: Math.round(rect.x + rect.width / 2), y: Math.round(rect.y + rect.height / 2) };
}

/** Straight-line steps from `from` to `to`, a few pixels apart, ending exactly at `to`. */
function steps(from: Point, to: Point, stepPx = 6): Point[] {
  const count = Math.max(1, Math.ceil(Math.hypot(to.x - from.x, to.y - from.y) / stepPx));
  return Array.from({ length: count }, (_, i) => ({
    x: Math.round(from.x + ((to.x - from.x) * (i + 1)) / count),
    y: Math.round(from.y + ((to.y - from.y) * (i + 1)) / count),
  }));
}

/**
 * Real pointer input: presses the primary button at `from` and moves in small steps to `to`
 * without releasing, so the page sees a press, a run of moves and (with `release`) the release.
 * The button stays down between calls; a later call starting where this one ended continues the drag.
 */
export async function pointerPath(driver: WebDriver, path: { from: Point; to: Point; press?: boolean; release?: boolean }) {
  const actions = driver.actions({ async: true });
  if (path.press) actions.move({ x: path.from.x, y: path.from.y, origin: Origin.VIEWPORT }).press(Button.LEFT);
  for (const point of steps(path.from, path.to)) actions.move({ x: point.x, y: point.y, origin: Origin.VIEWPORT, duration: 15 });
  if (path.release) actions.release(Button.LEFT);
  await actions.perform();
}
