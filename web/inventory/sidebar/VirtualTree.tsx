// Draws only the tree rows in view (plus a margin), inside the sections that hold them, with
// spacers standing in for the rest, so a tree of thousands of servers costs what a screenful does.
// Positions come from the tree's blocks (fixed row heights), not from a per-row list of sizes:
// a keystroke or a toggle then costs one step per group rather than one per server.
import { Fragment, useLayoutEffect, useReducer, useRef, type ReactNode } from "react";
import { SectionFrame } from "./GroupSection";
import { nestSlice, ROW_HEIGHT, rowAt, rowsInView, rowTop, type SliceNode, type TreeLayout, type TreeRow } from "./treeRows";

export interface VirtualTreeProps {
  layout: TreeLayout;
  /** Id of the group section a drag hovers, if any. */
  highlightedGroupId: string | null;
  renderRow: (row: TreeRow) => ReactNode;
  /** Drawn after the rows, inside the scrolling area. */
  footer?: ReactNode;
  className?: string;
}

const OVERSCAN_ROWS = 12;

export function VirtualTree({ layout, highlightedGroupId, renderRow, footer, className }: VirtualTreeProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const view = useRef({ top: 0, height: 0 });
  const [, redraw] = useReducer((count: number) => count + 1, 0);
  const range = rowsInView(layout, view.current.top, view.current.height, OVERSCAN_ROWS);

  // What the scroll handler compares against: the layout and range of the last commit.
  const drawn = useRef({ layout, range });
  useLayoutEffect(() => {
    drawn.current = { layout, range };
  });

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const follow = () => {
      view.current = { top: element.scrollTop, height: element.clientHeight };
      const { layout: current, range: shown } = drawn.current;
      const next = rowsInView(current, view.current.top, view.current.height, OVERSCAN_ROWS);
      // Scrolling within the margin draws nothing new.
      if (next.first !== shown.first || next.last !== shown.last) redraw();
    };
    follow();
    element.addEventListener("scroll", follow, { passive: true });
    const observer = new ResizeObserver(follow);
    observer.observe(element);
    return () => {
      element.removeEventListener("scroll", follow);
      observer.disconnect();
    };
  }, []);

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

  const hasRows = range.last >= range.first;
  const before = hasRows ? rowTop(layout, range.first) : 0;
  const after = hasRows ? layout.height - rowTop(layout, range.last) - ROW_HEIGHT[rowAt(layout, range.last).kind] : 0;

  return (
    <div ref={scroller} className={className}>
      <div style={{ height: before }} aria-hidden="true" />
      {hasRows ? draw(nestSlice(layout, range.first, range.last)) : null}
      <div style={{ height: after }} aria-hidden="true" />
      {footer}
    </div>
  );
}
