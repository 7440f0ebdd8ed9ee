/** The top bar of the frameless window: a drag region with the title centred on it. */
export function TitleBar({ title = "Vintral" }: { title?: string }) {
  return (
    <header className="titlebar-drag relative flex h-[var(--titlebar-height)] shrink-0 select-none items-center justify-center border-b border-border bg-[var(--bg-titlebar)]">
      <span className="font-mono text-[11px] text-muted">{title}</span>
    </header>
  );
}
