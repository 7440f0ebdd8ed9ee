// Finding the drop target under the pointer from the elements stacked at that point (top first),
// so it works from any list of elements, with or without a layout engine.

export type DropTarget = { kind: "group"; id: string; name: string } | { kind: "root" };

export const DROP_GROUP_ID = "data-drop-group-id";
export const DROP_GROUP_NAME = "data-drop-group-name";
export const DROP_ROOT = "data-drop-root";

export function findDropTarget(elementsAtPoint: Iterable<Element>): DropTarget | null {
  for (const element of elementsAtPoint) {
    const group = element.closest(`[${DROP_GROUP_ID}]`);
    if (group) {
      return { kind: "group", id: group.getAttribute(DROP_GROUP_ID) ?? "", name: group.getAttribute(DROP_GROUP_NAME) ?? "" };
    }
    if (element.closest(`[${DROP_ROOT}="true"]`)) return { kind: "root" };
  }
  return null;
}

export function dropTargetAt(x: number, y: number): DropTarget | null {
  // Outside the window there is nothing to drop on.
  if (x < 0 || y < 0 || x >= window.innerWidth || y >= window.innerHeight) return null;
  return findDropTarget(document.elementsFromPoint(x, y));
}
