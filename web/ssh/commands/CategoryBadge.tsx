const CATEGORY_COLOURS: Record<string, { text: string; background: string }> = {
  System: { text: "var(--green)", background: "rgba(0,255,65,0.12)" },
  Network: { text: "var(--blue)", background: "rgba(0,200,255,0.12)" },
  "Disk & Memory": { text: "var(--amber)", background: "rgba(255,184,0,0.12)" },
  Docker: { text: "var(--purple)", background: "rgba(167,139,250,0.12)" },
  Processes: { text: "var(--red)", background: "rgba(255,59,92,0.12)" },
};
const OTHER = { text: "var(--text-faint)", background: "rgba(255,255,255,0.08)" };

/** A command's category as a small coloured chip. */
export function CategoryBadge({ category }: { category: string }) {
  const colours = CATEGORY_COLOURS[category] ?? OTHER;
  return (
    <span
      data-testid="category-badge"
      className="shrink-0 whitespace-nowrap rounded-full font-mono text-[7px] font-bold uppercase tracking-[0.5px]"
      style={{ padding: "1px 5px", color: colours.text, background: colours.background }}
    >
      {category}
    </span>
  );
}
