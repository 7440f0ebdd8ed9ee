import type { MouseEvent, PointerEvent, ReactNode } from "react";
import { ChevronDown, ChevronRight } from "lucide-react";
import type { ServerGroup } from "../records";
import { DROP_GROUP_ID, DROP_GROUP_NAME } from "./dropTarget";

export interface GroupSectionProps {
  /** Absent for the Ungrouped section, which is no drop target of its own. */
  group?: ServerGroup;
  label: string;
  collapsed: boolean;
  serverCount: number;
  empty: boolean;
  highlighted: boolean;
  onToggle: () => void;
  onHeaderPointerDown?: (event: PointerEvent<HTMLButtonElement>) => void;
  onHeaderContextMenu?: (event: MouseEvent) => void;
  rows?: ReactNode;
  childGroups?: ReactNode;
}

export function GroupSection({
  group,
  label,
  collapsed,
  serverCount,
  empty,
  highlighted,
  onToggle,
  onHeaderPointerDown,
  onHeaderContextMenu,
  rows,
  childGroups,
}: GroupSectionProps) {
  const dropAttributes = group ? { [DROP_GROUP_ID]: group.id, [DROP_GROUP_NAME]: group.name } : {};
  return (
    <div
      role="group"
      aria-label={label}
      {...dropAttributes}
      className={highlighted ? "bg-[var(--green-dim)] outline-1 outline-dashed -outline-offset-1 outline-green" : ""}
    >
      <button
        type="button"
        aria-expanded={!collapsed}
        className={`flex h-7 w-full select-none items-center gap-1 pl-2 pr-3 text-left ${group ? "cursor-grab" : ""}`}
        onClick={onToggle}
        onPointerDown={onHeaderPointerDown}
        onContextMenu={(event) => {
          if (!onHeaderContextMenu) return;
          event.preventDefault();
          onHeaderContextMenu(event);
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
      {!collapsed && (
        <div>
          {rows}
          {empty && <div className="px-6 py-1 font-mono text-[10px] italic text-faint">Drop servers here</div>}
          {childGroups && <div className="pl-2.5">{childGroups}</div>}
        </div>
      )}
    </div>
  );
}
