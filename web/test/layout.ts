// jsdom lays nothing out, so every element measures 0 by 0 and a virtualised list shows no rows.
// Giving elements a size lets such lists draw what would fit.
import { vi } from "vitest";

export function giveElementsASize(width = 1024, height = 768): void {
  vi.spyOn(HTMLElement.prototype, "offsetWidth", "get").mockReturnValue(width);
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(height);
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(width);
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(height);
}
