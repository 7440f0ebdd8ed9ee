import { StrictMode, useEffect } from "react";
import { createRoot, type Root } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { App } from "./App";
import { invoke } from "./bridge";
import { exposeStoreToAutomation } from "./automationHandle";
import { applyFont, loadFontId } from "./fonts";
import { applyTheme, loadThemeId } from "./themes";
import "./store";

/** Paints the stored theme and font onto the document root; unknown stored ids become the defaults. */
export function applyStoredAppearance(): void {
  applyTheme(loadThemeId());
  applyFont(loadFontId());
}

/** Tells the host once the first frame with the app in it is on screen (the run script waits for it). */
function DrawnSignal() {
  useEffect(() => {
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => void invoke("plugin:app|page_drawn").catch(() => {}));
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, []);
  return null;
}

/** Starts the front end: the store exists (on import), the appearance is applied, then App is drawn. */
export function startApp(container: HTMLElement): Root {
  applyStoredAppearance();
  exposeStoreToAutomation();
  const root = createRoot(container);
  root.render(
    <StrictMode>
      <BrowserRouter>
        <App />
      </BrowserRouter>
      <DrawnSignal />
    </StrictMode>,
  );
  return root;
}
