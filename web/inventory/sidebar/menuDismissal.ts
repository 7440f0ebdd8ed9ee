import { useEffect, type RefObject } from "react";

/**
 * Closes a menu on any click, scroll or context-menu event in the window outside it. Listening in
 * the capture phase closes it before a right-click elsewhere opens the next menu.
 */
export function useMenuDismissal(menu: RefObject<HTMLElement | null>, onClose: () => void): void {
  useEffect(() => {
    const outside = (event: Event) => !(event.target instanceof Node && menu.current?.contains(event.target));
    const close = (event: Event) => {
      if (outside(event)) onClose();
    };
    window.addEventListener("click", close, true);
    window.addEventListener("scroll", close, true);
    window.addEventListener("contextmenu", close, true);
    return () => {
      window.removeEventListener("click", close, true);
      window.removeEventListener("scroll", close, true);
      window.removeEventListener("contextmenu", close, true);
    };
  }, [menu, onClose]);
}
