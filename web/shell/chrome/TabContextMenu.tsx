import { useEffect, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { Copy, RefreshCw, SquareX, Trash2, X } from "lucide-react";
import { placeMenu } from "./menuPlacement";

interface TabContextMenuProps {
  x: number;
  y: number;
  onClose: () => void;
  onDuplicate: () => void;
  onReconnect: () => void;
  onCloseOthers: () => void;
  onCloseAll: () => void;
  /** Hides the menu: after any item, and on a press or scroll outside it or a window resize. */
  onHide: () => void;
}

interface MenuItemProps {
  icon: ReactNode;
  label: string;
  danger?: boolean;
  onSelect: () => void;
}

function MenuItem({ icon, label, danger = false, onSelect }: MenuItemProps) {
  const look = danger ? "text-red hover:bg-[rgba(255,59,92,0.1)]" : "text-[var(--text)] hover:bg-card";
  return (
    <button
      type="button"
      role="menuitem"
      onClick={onSelect}
      className={`flex w-full items-center gap-2 rounded-[4px] border-none bg-transparent px-[10px] py-[6px] text-left font-mono text-[11px] ${look}`}
    >
      {icon}
      {label}
    </button>
  );
}

/** The menu of one tab, drawn at the pointer above everything else. */
export function TabContextMenu({ x, y, onClose, onDuplicate, onReconnect, onCloseOthers, onCloseAll, onHide }: TabContextMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);
  const onHideRef = useRef(onHide);
  onHideRef.current = onHide;

  useEffect(() => {
    const outside = (event: Event) => {
      const target = event.target;
      if (target instanceof Node && menuRef.current?.contains(target)) return;
      onHideRef.current();
    };
    const resized = () => onHideRef.current();
    // Capture phase, so no handler of the page can stop the menu from hearing them.
    document.addEventListener("mousedown", outside, true);
    document.addEventListener("scroll", outside, true);
    window.addEventListener("resize", resized);
    return () => {
      document.removeEventListener("mousedown", outside, true);
      document.removeEventListener("scroll", outside, true);
      window.removeEventListener("resize", resized);
    };
  }, []);

  const { left, top } = placeMenu(x, y, window.innerWidth, window.innerHeight);
  const choose = (action: () => void) => () => {
    onHide();
    action();
  };

  return createPortal(
    <div
      ref={menuRef}
      role="menu"
      style={{ left, top }}
      className="fixed z-[1000] min-w-[180px] rounded-[8px] border border-border bg-panel p-1 shadow-[0_10px_30px_rgba(0,0,0,0.4)]"
      onClick={(event) => event.stopPropagation()}
      onMouseDown={(event) => event.stopPropagation()}
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
      }}
    >
      <MenuItem icon={<X size={12} />} label="Close" onSelect={choose(onClose)} />
      <MenuItem icon={<Copy size={12} />} label="Duplicate" onSelect={choose(onDuplicate)} />
      <MenuItem icon={<RefreshCw size={12} />} label="Reconnect" onSelect={choose(onReconnect)} />
      <div role="separator" className="my-1 h-px bg-[var(--border)]" />
      <MenuItem icon={<SquareX size={12} />} label="Close Others" onSelect={choose(onCloseOthers)} />
      <MenuItem icon={<Trash2 size={12} />} label="Close All" danger onSelect={choose(onCloseAll)} />
    </div>,
    document.body,
  );
}
