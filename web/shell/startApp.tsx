import { StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { App } from "./App";
import { exposeStoreToAutomation } from "./automationHandle";
import { applyFont, loadFontId } from "./fonts";
import { applyTheme, loadThemeId } from "./themes";
import "./store";

/** Paints the stored theme and font onto the document root; unknown stored ids become the defaults. */
export function applyStoredAppearance(): void {
  applyTheme(loadThemeId());
  applyFont(loadFontId());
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
    </StrictMode>,
  );
  return root;
}
