/** Marks an element whose own bare surface moves the window (presses on its children do not). */
export const DRAG_REGION = { "data-drag-region": "true" } as const;
