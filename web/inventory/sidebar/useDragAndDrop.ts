// Pointer-driven drag and drop for the sidebar. A press turns into a drag only once the pointer
// has moved more than 5 px; until then it is an ordinary click.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { dropTargetAt, type DropTarget } from "./dropTarget";

export const DRAG_THRESHOLD_PX = 5;

export interface DragItem {
  kind: "server" | "group";
  id: string;
  label: string;
}

export interface DragState extends DragItem {
  x: number;
  y: number;
}

interface Press {
  item: DragItem;
  pointerId: number;
  x: number;
  y: number;
  element: Element;
}

export function useDragAndDrop(onDrop: (item: DragItem, target: DropTarget | null) => void) {
  const [drag, setDrag] = useState<DragState | null>(null);
  const [hover, setHover] = useState<DropTarget | null>(null);
  const press = useRef<Press | null>(null);
  const dragging = useRef<DragState | null>(null);
  const detach = useRef<(() => void) | null>(null);
  const dropRef = useRef(onDrop);
  dropRef.current = onDrop;

  const finish = useCallback((release: { x: number; y: number } | null) => {
    const item = dragging.current;
    const pressed = press.current;
    detach.current?.();
    detach.current = null;
    press.current = null;
    dragging.current = null;
    if (pressed?.element.hasPointerCapture?.(pressed.pointerId)) pressed.element.releasePointerCapture(pressed.pointerId);
    setDrag(null);
    setHover(null);
    if (!item) return;
    // The release that ends a drag is no click on whatever lies under it.
    const swallowClick = (event: MouseEvent) => {
      event.stopPropagation();
      event.preventDefault();
    };
    window.addEventListener("click", swallowClick, { capture: true, once: true });
    setTimeout(() => window.removeEventListener("click", swallowClick, { capture: true }), 0);
    if (release) dropRef.current({ kind: item.kind, id: item.id, label: item.label }, dropTargetAt(release.x, release.y));
  }, []);

  const onMove = useCallback(
    (event: PointerEvent) => {
      const pressed = press.current;
      if (!pressed || event.pointerId !== pressed.pointerId) return;
      if (!dragging.current) {
        if (Math.hypot(event.clientX - pressed.x, event.clientY - pressed.y) <= DRAG_THRESHOLD_PX) return;
        // Keep receiving the pointer when it leaves the window, so the release still arrives.
        try {
          pressed.element.setPointerCapture?.(pressed.pointerId);
        } catch {
          // The element may be gone or the pointer not active; the window listeners still work.
        }
      } else if (event.buttons === 0) {
        // The button came up where no release was reported (outside the window).
        finish(null);
        return;
      }
      const next = { ...pressed.item, x: event.clientX, y: event.clientY };
      dragging.current = next;
      setDrag(next);
      setHover(dropTargetAt(event.clientX, event.clientY));
    },
    [finish],
  );

  const startPress = useCallback(
    (event: ReactPointerEvent<Element>, item: DragItem) => {
      if (event.button !== 0) return;
      detach.current?.();
      press.current = { item, pointerId: event.pointerId, x: event.clientX, y: event.clientY, element: event.currentTarget };
      const up = (e: PointerEvent) => {
        if (press.current && e.pointerId === press.current.pointerId) finish({ x: e.clientX, y: e.clientY });
      };
      const cancel = (e: PointerEvent) => {
        if (press.current && e.pointerId === press.current.pointerId) finish(null);
      };
      const blur = () => finish(null);
      window.addEventListener("pointermove", onMove);
      window.addEventListener("pointerup", up);
      window.addEventListener("pointercancel", cancel);
      window.addEventListener("blur", blur);
      detach.current = () => {
        window.removeEventListener("pointermove", onMove);
        window.removeEventListener("pointerup", up);
        window.removeEventListener("pointercancel", cancel);
        window.removeEventListener("blur", blur);
      };
    },
    [finish, onMove],
  );

  useEffect(() => () => detach.current?.(), []);

  return { drag, hover, startPress };
}
