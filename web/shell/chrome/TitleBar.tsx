import { useEffect, useState } from "react";
import { Copy, Minus, PanelLeft, Square, X } from "lucide-react";
import { useAppStore } from "../store";
import { AppIcon } from "./AppIcon";
import { getAppWindow } from "./appWindow";
import { WindowButton } from "./WindowButton";
import { DRAG_REGION } from "./dragRegion";
import { toggleMaximizeSettled } from "./settledMaximized";

/** Window calls whose failure has nothing to show: the button simply has no effect. */
function ignoreFailure(work: Promise<unknown>): void {
  work.catch(() => {});
}

/**
 * The top bar of the frameless window: drag region, product name, centred title and the window buttons.
 * The maximise glyph follows the bar's own toggles only; maximising by other means shows on the next toggle.
 */
export function TitleBar({ title = "Vintral" }: { title?: string }) {
  const sidebarOpen = useAppStore((s) => s.sidebarOpen);
  const toggleSidebar = useAppStore((s) => s.toggleSidebar);
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    let mounted = true;
    ignoreFailure(
      getAppWindow().then(async (appWindow) => {
        if (!appWindow || !mounted) return;
        const value = await appWindow.isMaximized();
        if (mounted) setMaximized(value);
      }),
    );
    return () => {
      mounted = false;
    };
  }, []);

  const minimize = () => ignoreFailure(getAppWindow().then((w) => w?.minimize()));
  const close = () => ignoreFailure(getAppWindow().then((w) => w?.close()));
  const toggleMaximize = () =>
    ignoreFailure(
      getAppWindow().then(async (appWindow) => {
        if (!appWindow) return;
        setMaximized(await toggleMaximizeSettled(appWindow));
      }),
    );

  return (
    <header
      {...DRAG_REGION}
      className="titlebar-drag relative flex h-[var(--titlebar-height)] shrink-0 select-none items-center justify-between border-b border-border bg-[var(--bg-titlebar)]"
    >
      <div className="titlebar-no-drag relative z-10 flex items-center gap-2 pl-3">
        <AppIcon />
        <span className="font-mono text-[11px] text-muted">Vintral</span>
        {!sidebarOpen && (
          <button
            type="button"
            aria-label="Show sidebar"
            title="Show sidebar"
            onClick={toggleSidebar}
            className="flex items-center text-muted hover:text-[var(--text)]"
          >
            <PanelLeft size={14} />
          </button>
        )}
      </div>
      <span data-testid="window-title" className="absolute left-1/2 -translate-x-1/2 whitespace-nowrap font-mono text-[11px] text-muted">
        {title}
      </span>
      <div className="titlebar-no-drag relative z-10 flex h-full">
        <WindowButton label="Minimize" onClick={minimize}>
          <Minus size={12} />
        </WindowButton>
        <WindowButton label="Maximize" onClick={toggleMaximize}>
          {maximized ? <Copy size={11} /> : <Square size={11} />}
        </WindowButton>
        <WindowButton label="Close" isClose onClick={close}>
          <X size={13} />
        </WindowButton>
      </div>
    </header>
  );
}
