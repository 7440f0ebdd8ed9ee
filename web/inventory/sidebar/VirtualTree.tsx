// Draws only the tree rows in view (plus a margin), inside the sections that hold them, with
// spacers standing in for the rest, so a tree of thousands of servers costs what a screenful does.
import { Fragment, useCallback, useRef, type ReactNode } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { SectionFrame } from "./GroupSection";
import { nestSlice, ROW_HEIGHT, type SliceNode, type TreeRow } from "./treeRows";

export interface VirtualTreeProps {
  rows: readonly TreeRow[];
  /** Id of the group section a drag hovers, if any. */
  highlightedGroupId: string | null;
  renderRow: (row: TreeRow) => ReactNode;
  /** Drawn after the rows, inside the scrolling area. */
  footer?: ReactNode;
  className?: string;
}

const OVERSCAN_ROWS = 12;

export function VirtualTree({ rows, highlightedGroupId, renderRow, footer, className }: VirtualTreeProps) {
  const scroller = useRef<HTMLDivElement>(null);
  // Stable while the rows are, so scrolling does not recompute every row's position.
  const estimateSize = useCallback((index: number) => ROW_HEIGHT[rows[index]!.kind], [rows]);
  const getItemKey = useCallback((index: number) => rows[index]!.key, [rows]);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize,
    getItemKey,
    overscan: OVERSCAN_ROWS,
    useFlushSync: false,
  });

  const items = virtualizer.getVirtualItems();
  const first = items[0];
  const last = items[items.length - 1];
  const before = first ? first.start : 0;
  const after = last ? virtualizer.getTotalSize() - last.end : 0;

  const draw = (nodes: SliceNode[]): ReactNode[] =>
    nodes.map((node) => {
      if ("row" in node) return <Fragment key={node.row.key}>{renderRow(node.row)}</Fragment>;
      const { section } = node;
      return (
        <SectionFrame
          key={section.key}
          group={section.group}
          label={section.label}
          nested={section.depth > 0}
          highlighted={section.group !== undefined && section.group.id === highlightedGroupId}
        >
          {draw(node.children)}
        </SectionFrame>
      );
    });

  return (
    <div ref={scroller} className={className}>
      <div style={{ height: before }} aria-hidden="true" />
      {first && last ? draw(nestSlice(rows, first.index, last.index)) : null}
      <div style={{ height: after }} aria-hidden="true" />
      {footer}
    </div>
  );
}
