import { useRef } from "react";
import { CornerLeftUp, Folder, Pencil } from "lucide-react";
import type { ServerGroup } from "../records";
import { GROUP_COLOURS } from "./groupEdits";
import { groupMenuHeight, placeMenu } from "./layout";
import { useMenuDismissal } from "./menuDismissal";
import { isDrawnAtTop, moveTargets } from "./tree";

export const GROUP_MENU_WIDTH = 220;

export interface GroupContextMenuProps {
  x: number;
  y: number;
  group: ServerGroup;
  groups: readonly ServerGroup[];
  onPick: (newParentId: string | null) => void;
  onRename: () => void;
  onPickColour: (colour: string) => void;
  onClose: () => void;
}

const ENTRY = "flex w-full items-center gap-2 px-3 py-1.5 text-left font-mono text-[11px] text-[var(--text)] hover:bg-card";

export function GroupContextMenu({ x, y, group, groups, onPick, onRename, onPickColour, onClose }: GroupContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  useMenuDismissal(ref, onClose);
  const targets = moveTargets(group, groups);
  // A parent id that names no group leaves the group at the top level already.
  const hasParent = !isDrawnAtTop(group, groups);
  const height = groupMenuHeight(targets.length + (hasParent ? 1 : 0));
  const { left, top } = placeMenu(x, y, { width: GROUP_MENU_WIDTH, height }, { width: window.innerWidth, height: window.innerHeight });
  const current = group.colour.toLowerCase();

  return (
    <div
      ref={ref}
      role="menu"
      aria-label={`${group.name} actions`}
      className="fixed z-50 max-h-[400px] overflow-y-auto rounded-md border border-border bg-panel py-1 shadow-xl"
      style={{ left, top, width: GROUP_MENU_WIDTH }}
      onContextMenu={(event) => event.preventDefault()}
    >
      <button type="button" role="menuitem" className={ENTRY} onClick={onRename}>
        <Pencil size={12} /> Rename group
      </button>
      <div className="px-3 py-1.5">
        <div className="mb-1.5 font-mono text-[9px] uppercase tracking-[1.5px] text-faint">Colour</div>
        <div className="flex flex-wrap gap-1.5">
          {GROUP_COLOURS.map((colour) => (
            <button
              key={colour}
              type="button"
              title={colour}
              aria-label={colour}
              aria-pressed={colour.toLowerCase() === current}
              className="h-4 w-4 rounded-full"
              style={{
                background: colour,
                border: colour.toLowerCase() === current ? "2px solid var(--text)" : "2px solid transparent",
              }}
              onClick={() => onPickColour(colour)}
            />
          ))}
        </div>
      </div>
      <div className="my-1 border-t border-border" />
      <div className="px-3 py-1 font-mono text-[9px] text-faint">
        Move “{group.name}” into…
      </div>
      {hasParent && (
        <button type="button" role="menuitem" className={ENTRY} onClick={() => onPick(null)}>
          <CornerLeftUp size={12} /> Top level (no parent)
        </button>
      )}
      {targets.length === 0 && !hasParent && (
        <div className="px-3 py-1.5 font-mono text-[10px] italic text-faint">No other groups to move into.</div>
      )}
      {targets.map((target) => (
        <button key={target.id} type="button" role="menuitem" className={ENTRY} onClick={() => onPick(target.id)}>
          <Folder size={12} style={{ color: target.colour }} /> {target.name}
        </button>
      ))}
    </div>
  );
}
