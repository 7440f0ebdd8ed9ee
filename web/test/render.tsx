import type { ReactElement } from "react";
import { render, type RenderResult } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";

/**
 * Renders a screen inside a router at `path`. Give `pattern` (e.g. "/terminal/:id") when the screen
 * reads route parameters.
 */
export function renderAtRoute(ui: ReactElement, path = "/", pattern = "*"): RenderResult {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path={pattern} element={ui} />
      </Routes>
    </MemoryRouter>,
  );
}
