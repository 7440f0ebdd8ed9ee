// The cursor's blink. The emulator blinks it with an endless CSS animation, and this engine redraws
// almost the whole window for every step of a CSS animation, so an idle terminal kept the web
// process busy. Here the animation is off (terminal.css) and a class on the view turns the cursor
// off and on, which redraws only the cursor. As in GTK's own text views, the blink stops after a
// spell without typing and the cursor stays on: an idle window then does no work at all.

/** Half of one blink: the cursor is on this long, then off this long. */
export const BLINK_HALF_MS = 500;
/** Blinking stops this long after the last key. */
export const BLINK_TIMEOUT_MS = 10_000;
/** On the view while the cursor is in its "off" half. */
export const CURSOR_OFF_CLASS = "cursor-blink-off";

export interface CursorBlink {
  /** The cursor on at once and blinking again (a key was typed, or the view was shown). */
  restart(): void;
  stop(): void;
}

export function startCursorBlink(view: HTMLElement, now: () => number = () => performance.now()): CursorBlink {
  let timer: ReturnType<typeof setInterval> | undefined;
  let since = 0;
  let off = false;

  const show = (hidden: boolean) => {
    off = hidden;
    view.classList.toggle(CURSOR_OFF_CLASS, hidden);
  };

  const stop = () => {
    if (timer !== undefined) clearInterval(timer);
    timer = undefined;
    show(false);
  };

  const tick = () => {
    if (now() - since >= BLINK_TIMEOUT_MS) stop();
    else show(!off);
  };

  return {
    restart() {
      since = now();
      show(false);
      if (timer !== undefined) clearInterval(timer);
      timer = setInterval(tick, BLINK_HALF_MS);
    },
    stop,
  };
}
