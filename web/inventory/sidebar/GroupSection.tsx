import type { MouseEvent, PointerEvent, ReactNode } from "react";
import { ChevronDown, ChevronRight } from "lucide-react";
import type { ServerGroup } from "../records";
import { DROP_GROUP_ID, DROP_GROUP_NAME } from "./dropTarget";

export interface SectionFrameProps {
  /** Absent for the Ungrouped section, which is no drop target of its own. */
  group?: ServerGroup;
  label: string;
  nested: boolean;
  highlighted: boolean;
  children?: ReactNode;
}

/** The box of a group's section: the drop target, and what a drop over it highlights. */
export function SectionFrame({ group, label, nested, highlighted, children }: SectionFrameProps) {
  const dropAttributes = group ? { [DROP_GROUP_ID]: group.id, [DROP_GROUP_NAME]: group.name } : {};
  return (
    <div
      role="group"
      aria-label={label}
      {...dropAttributes}
      className={`${nested ? "ml-2.5" : ""} ${highlighted ? "bg-[var(--green-dim)] outline-1 outline-dashed -outline-offset-1 outline-green" : ""}`}
    >
      {children}
    </div>
  );
}

export interface GroupHeaderProps {
  group?: ServerGroup;
  label: string;
  collapsed: boolean;
  serverCount: number;
  onToggle: () => void;
  onPointerDown?: (event: PointerEvent<HTMLButtonElement>) => void;
  onContextMenu?: (event: MouseEvent) => void;
}

export function GroupHeader({ group, label, collapsed, serverCount, onToggle, onPointerDown, onContextMenu }: GroupHeaderProps) {
  return (
    <button
      type="button"
      aria-expanded={!collapsed}
      className={`flex h-7 w-full select-none items-center gap-1 pl-2 pr-3 text-left ${group ? "cursor-grab" : ""}`}
      onClick={onToggle}
      onPointerDown={onPointerDown}
      onContextMenu={(event) => {
        if (!onContextMenu) return;
        event.preventDefault();
        onContextMenu(event);
      }}
    >
      {collapsed ? <ChevronRight size={10} className="text-faint" /> : <ChevronDown size={10} className="text-faint" />}
      <span
        className="min-w-0 flex-1 truncate font-mono text-[9px] uppercase tracking-[1.5px]"
        style={{ color: group ? group.colour : "var(--text-faint)" }}
      >
        {label}
      </span>
      {collapsed && serverCount > 0 && <span className="font-mono text-[9px] text-faint">{serverCount}</span>}
    </button>
  );
}

export function EmptyGroupHint() {
  return <div className="flex h-6 items-center px-6 font-mono text-[10px] italic text-faint">Drop servers here</div>;
}
