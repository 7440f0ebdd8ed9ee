import { useEffect, useRef, useState } from "react";
import { Search, X } from "lucide-react";
import { invoke, listen, type UnlistenFn } from "../shell/bridge";
import type { SessionStatus } from "../shell/records";
import { useAppStore } from "../shell/store";
import { promptAnswered, subscribeToPrompts } from "./authPromptInbox";
import { startCursorBlink } from "./cursorBlink";
import { zoomedFontSize } from "./fontZoom";
import { createOutputPump } from "./outputPump";
import { SHELL_INPUT, beginPrompt, editorTakesInput, feedPromptLine, type PromptLineStep } from "./promptLineEditor";
import { createAttachSeam, isSeamMarker } from "./scrollbackOverlap";
import { createBell } from "./terminalBell";
import { createEmulator, type Emulator, type Subscription } from "./terminalEmulator";
import { terminalFontFamily, useTerminalPreferences } from "./terminalPreferences";
import { resolveTerminalScheme, toTerminalTheme, type TerminalColourScheme } from "./terminalSchemes";
import { openWebLink } from "./webLinks";

/** The session's status as the page passes it; "disconnected" where there is no session. */
export type ShownStatus = SessionStatus | "disconnected";

interface AuthPrompt {
  sessionId: string;
  nonce: number;
  instructions: string;
  prompt: string;
  echo: boolean;
}

/** Selected text looks the same in every scheme. */
const SELECTION_HIGHLIGHT = "#00ff4140";
const SCROLLBAR_THEME = {
  scrollbarSliderBackground: "#00ff4126",
  scrollbarSliderHoverBackground: "#00ff414d",
  scrollbarSliderActiveBackground: "#00ff414d",
};
/** Late fits catch a layout that settles after the first frame. */
const FIT_DELAYS_MS = [50, 150, 300, 600];
const RECOLOUR_DELAY_MS = 120;
/** How long re-attached output waits for the host's seam marker before it is written anyway. */
const SEAM_WAIT_MS = 1000;
/** What the terminal says once its shell has ended, and again when keys are typed after that. */
export const SESSION_ENDED_NOTICE = "[Session ended]";
const NOTICE_REPEAT_MS = 1000;

interface ShellEnded {
  sessionId: string;
  reason: string;
}

function emulatorTheme(scheme: TerminalColourScheme) {
  return { ...toTerminalTheme(scheme), selectionBackground: SELECTION_HIGHLIGHT, ...SCROLLBAR_THEME };
}

function red(text: string): string {
  return `\x1b[31m${text}\x1b[0m`;
}

function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

function isAuthPrompt(value: unknown): value is AuthPrompt {
  if (typeof value !== "object" || value === null) return false;
  const p = value as Record<string, unknown>;
  return typeof p.nonce === "number" && typeof p.prompt === "string" && typeof p.echo === "boolean";
}

function fitQuietly(emulator: Emulator | null): void {
  try {
    emulator?.fit();
  } catch {
    // A container without a size yet cannot be fitted; a later fit catches up.
  }
}

function ignore(): void {}

function isShellEnded(value: unknown): value is ShellEnded {
  return typeof value === "object" && value !== null && typeof (value as ShellEnded).reason === "string";
}

/** Subscribes to a host event; a subscription that completes after `isLive()` turned false ends at once. */
function listenWhileLive<T>(
  event: string,
  isLive: () => boolean,
  handler: (payload: T) => void,
): Promise<UnlistenFn | null> {
  return listen<T>(event, (e) => {
    if (isLive()) handler(e.payload);
  }).then((unlisten) => {
    if (isLive()) return unlisten;
    unlisten();
    return null;
  });
}

/** The interactive shell of one SSH session: login prompts while it connects, then the live shell. */
export function SshTerminal({ sessionId, status }: { sessionId: string; status: ShownStatus }) {
  const preferences = useTerminalPreferences();
  const themeID = useAppStore((state) => state.themeID);
  const scheme = resolveTerminalScheme(preferences.colorScheme, themeID);

  const viewRef = useRef<HTMLDivElement>(null);
  const innerRef = useRef<HTMLDivElement>(null);
  const searchFieldRef = useRef<HTMLInputElement>(null);
  const emulatorRef = useRef<Emulator | null>(null);
  const sessionIdRef = useRef(sessionId);
  sessionIdRef.current = sessionId;
  const promptLineRef = useRef(SHELL_INPUT);
  const lastNonceRef = useRef(0);
  const searchOpenRef = useRef(false);
  // Set once the shell has ended; keys typed after that get the notice instead of going nowhere.
  const shellEndedRef = useRef(false);
  const lastNoticeRef = useRef(-Infinity);
  // Writes a line of the view's own (a failure, the notice) after the output already on its way.
  const sayRef = useRef<(text: string) => void>(() => {});

  const [searchOpen, setSearchOpen] = useState(false);
  const [searchText, setSearchText] = useState("");
  searchOpenRef.current = searchOpen;

  const applyPromptStep = (emulator: Emulator, step: PromptLineStep) => {
    promptLineRef.current = step.state;
    if (step.screen) emulator.write(step.screen);
    if (step.answer !== null) {
      promptAnswered(sessionIdRef.current, lastNonceRef.current);
      invoke("ssh_auth_respond", { id: sessionIdRef.current, response: step.answer }).catch(ignore);
    }
  };

  // The emulator and everything that lives as long as the view.
  useEffect(() => {
    const view = viewRef.current;
    const inner = innerRef.current;
    if (!view || !inner) return;
    const emulator = createEmulator({
      fontFamily: terminalFontFamily(preferences.fontName),
      fontSize: preferences.fontSize,
      cursorStyle: preferences.cursorStyle,
      scrollback: preferences.scrollbackLines,
      theme: emulatorTheme(scheme),
      onLink: openWebLink,
    });
    emulatorRef.current = emulator;
    sayRef.current = (text) => emulator.write(text);
    const subscriptions: Subscription[] = [];
    const bell = preferences.audibleBell ? createBell() : null;
    if (bell) subscriptions.push(emulator.onBell(() => bell.ring()));

    emulator.open(inner);
    emulator.setTheme(emulatorTheme(scheme));
    const blink = startCursorBlink(view);
    blink.restart();
    const onFocusIn = () => blink.restart();
    view.addEventListener("focusin", onFocusIn);
    // The view is shown when its tab is: typing goes to it at once.
    emulator.focus();

    const frame = requestAnimationFrame(() => {
      fitQuietly(emulator);
      if (!searchOpenRef.current) emulator.focus();
    });
    const timers = FIT_DELAYS_MS.map((delay) => setTimeout(() => fitQuietly(emulator), delay));

    subscriptions.push(
      emulator.onData((data) => {
        blink.restart();
        if (editorTakesInput(promptLineRef.current)) {
          applyPromptStep(emulator, feedPromptLine(promptLineRef.current, data));
        } else if (shellEndedRef.current) {
          const now = performance.now();
          if (now - lastNoticeRef.current >= NOTICE_REPEAT_MS) {
            lastNoticeRef.current = now;
            sayRef.current(`\r\n${SESSION_ENDED_NOTICE}\r\n`);
          }
        } else {
          invoke("ssh_shell_write", { id: sessionIdRef.current, data }).catch((error: unknown) => {
            sayRef.current(`\r\n${red(`Write failed: ${failureText(error)}`)}\r\n`);
          });
        }
      }),
    );

    if (preferences.copyOnSelect) {
      subscriptions.push(
        emulator.onSelectionChange(() => {
          const selection = emulator.getSelection();
          if (selection) navigator.clipboard.writeText(selection).catch(ignore);
        }),
      );
    }

    // Through the emulator's own paste, so the shell gets it as one paste (bracketed when it asked).
    const pasteClipboard = () => {
      Promise.resolve()
        .then(() => navigator.clipboard.readText())
        .then((text) => {
          if (text && emulatorRef.current === emulator) emulator.paste(text);
        })
        .catch(ignore);
    };
    const onContextMenu = (event: MouseEvent) => {
      if (!preferences.pasteOnRightClick) return;
      event.preventDefault();
      pasteClipboard();
    };
    view.addEventListener("contextmenu", onContextMenu);

    // Ctrl+Shift+C copies the selection and Ctrl+Shift+V pastes, as terminals do; plain Ctrl+C and
    // Ctrl+V still reach the shell.
    emulator.setKeyFilter((event) => {
      if (!event.ctrlKey || !event.shiftKey || event.altKey || event.metaKey) return true;
      const key = event.key.toLowerCase();
      if (key !== "c" && key !== "v") return true;
      if (event.type === "keydown") {
        event.preventDefault();
        if (key === "c") {
          const selection = emulator.getSelection();
          if (selection) navigator.clipboard.writeText(selection).catch(ignore);
        } else {
          pasteClipboard();
        }
      }
      return false;
    });

    const fit = () => fitQuietly(emulator);
    const resizeObserver = new ResizeObserver(fit);
    resizeObserver.observe(view);
    window.addEventListener("resize", fit);

    // The pixel ratio changes when the window moves to another screen or the page zoom changes.
    let ratioQuery: MediaQueryList | null = null;
    const onRatioChange = () => {
      fit();
      watchRatio();
    };
    const watchRatio = () => {
      ratioQuery?.removeEventListener("change", onRatioChange);
      ratioQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
      ratioQuery.addEventListener("change", onRatioChange);
    };
    watchRatio();

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.ctrlKey && event.key === "f") {
        event.preventDefault();
        setSearchOpen((open) => !open);
      } else if (event.key === "Escape") {
        if (searchOpenRef.current) setSearchOpen(false);
      } else if (event.ctrlKey && (event.key === "=" || event.key === "+" || event.key === "-")) {
        event.preventDefault();
        emulator.setFontSize(zoomedFontSize(emulator.getFontSize(), event.key === "-" ? -1 : 1));
        fit();
      }
    };
    window.addEventListener("keydown", onKeyDown);

    return () => {
      cancelAnimationFrame(frame);
      timers.forEach(clearTimeout);
      for (const subscription of subscriptions) subscription.dispose();
      view.removeEventListener("contextmenu", onContextMenu);
      view.removeEventListener("focusin", onFocusIn);
      blink.stop();
      resizeObserver.disconnect();
      window.removeEventListener("resize", fit);
      ratioQuery?.removeEventListener("change", onRatioChange);
      window.removeEventListener("keydown", onKeyDown);
      bell?.close();
      emulatorRef.current = null;
      emulator.dispose();
    };
    // Preferences are read once per view; the scheme is kept current by the effect below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // A new scheme recolours the screen at once and again once the layout has settled.
  useEffect(() => {
    const emulator = emulatorRef.current;
    if (!emulator) return;
    const recolour = () => {
      try {
        emulator.setTheme(emulatorTheme(scheme));
        emulator.refreshAll();
      } catch {
        // A disposed or hidden emulator has nothing to redraw.
      }
    };
    recolour();
    const frame = requestAnimationFrame(recolour);
    const timer = setTimeout(recolour, RECOLOUR_DELAY_MS);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [scheme]);

  // Login prompts, while the session is still connecting.
  const answeringPrompts = status !== "connected" && status !== "error" && status !== "disconnected";
  useEffect(() => {
    const emulator = emulatorRef.current;
    if (!answeringPrompts || !emulator) return;
    let live = true;
    let instructionsShown = false;
    let unlisten: UnlistenFn | null = null;
    const showPrompt = (payload: unknown) => {
      if (!live || !isAuthPrompt(payload) || payload.nonce === lastNonceRef.current) return;
      lastNonceRef.current = payload.nonce;
      if (payload.instructions && !instructionsShown) {
        instructionsShown = true;
        emulator.write(`\x1b[2m${payload.instructions.replace(/\r?\n/g, "\r\n")}\x1b[0m\r\n`);
      }
      emulator.write(`\r\n${payload.prompt}`);
      applyPromptStep(emulator, beginPrompt(promptLineRef.current, payload.echo));
      emulator.focus();
    };
    const stopInbox = subscribeToPrompts(sessionId, showPrompt);
    listenWhileLive<unknown>(`ssh-auth-prompt-${sessionId}`, () => live, showPrompt)
      .then((fn) => {
        unlisten = fn;
      })
      .catch(ignore);
    return () => {
      live = false;
      stopInbox();
      unlisten?.();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [sessionId, answeringPrompts]);

  // Attaching the shell once the session is connected: listen first, then open, so nothing is
  // missed. The view stays attached after the shell ends, so its last output and the notice show.
  const everConnectedRef = useRef(false);
  if (status === "connected") everConnectedRef.current = true;
  const attached = everConnectedRef.current && status !== "error";
  useEffect(() => {
    const emulator = emulatorRef.current;
    if (!attached || !emulator) return;
    // Whatever was typed for a prompt that never came is dropped, never sent to the shell.
    promptLineRef.current = SHELL_INPUT;
    let live = true;
    const unlistens: UnlistenFn[] = [];
    let resizeSubscription: Subscription | null = null;
    let seamTimer: ReturnType<typeof setTimeout> | undefined;
    const pump = createOutputPump(emulator, {
      acknowledge: (chars) => {
        invoke("ssh_shell_ack", { id: sessionId, chars }).catch(ignore);
      },
    });
    sayRef.current = (text) => pump.push(text, false);
    const seam = createAttachSeam();
    const writeAll = (chunks: string[]) => chunks.forEach((chunk) => pump.push(chunk));

    const onChunk = (payload: unknown) => {
      if (isSeamMarker(payload)) writeAll(seam.seam());
      else if (typeof payload === "string") writeAll(seam.chunk(payload));
    };

    const onEnded = (payload: unknown) => {
      if (shellEndedRef.current) return;
      shellEndedRef.current = true;
      lastNoticeRef.current = performance.now();
      const reason = isShellEnded(payload) && payload.reason ? `\r\n${red(payload.reason)}` : "";
      pump.push(`${reason}\r\n${SESSION_ENDED_NOTICE}\r\n`, false);
    };

    const sendSize = (cols: number, rows: number) => {
      invoke("ssh_shell_resize", { id: sessionId, cols, rows }).catch(ignore);
    };

    const attach = async () => {
      try {
        const unlisten = await listenWhileLive<unknown>(`ssh-data-${sessionId}`, () => live, onChunk);
        if (unlisten) unlistens.push(unlisten);
      } catch (error) {
        if (!live) return;
        pump.push(red(`Event listener failed: ${failureText(error)}`), false);
      }
      try {
        const unlisten = await listenWhileLive<unknown>(`ssh-shell-ended-${sessionId}`, () => live, onEnded);
        if (unlisten) unlistens.push(unlisten);
      } catch {
        // Without it the session's status still changes; the view just does not say so.
      }
      if (!live) return;
      let scrollback: unknown;
      try {
        scrollback = await invoke<string>("ssh_shell_open", { id: sessionId });
      } catch (error) {
        if (!live) return;
        pump.push(red(`Shell open failed: ${failureText(error)}`), false);
        unlistens.splice(0).forEach((unlisten) => unlisten());
        return;
      }
      if (!live) return;
      const past = typeof scrollback === "string" ? scrollback : "";
      pump.push(past, false);
      writeAll(seam.opened(past));
      if (seam.holding) seamTimer = setTimeout(() => writeAll(seam.giveUp()), SEAM_WAIT_MS);

      resizeSubscription = emulator.onResize(({ cols, rows }) => sendSize(cols, rows));
      fitQuietly(emulator);
      sendSize(emulator.cols, emulator.rows);
    };
    void attach();

    return () => {
      live = false;
      clearTimeout(seamTimer);
      unlistens.forEach((unlisten) => unlisten());
      resizeSubscription?.dispose();
      sayRef.current = (text) => emulator.write(text);
      pump.close();
    };
  }, [sessionId, attached]);

  useEffect(() => {
    if (searchOpen) searchFieldRef.current?.focus();
  }, [searchOpen]);

  const search = (text: string) => {
    if (text) emulatorRef.current?.findNext(text);
  };

  return (
    <div ref={viewRef} className="ssh-terminal absolute inset-0 overflow-hidden bg-transparent">
      <div ref={innerRef} className="absolute inset-x-2 inset-y-1" />
      {searchOpen && (
        <div className="ssh-terminal-search absolute top-1 right-2 z-10 flex items-center gap-1 rounded px-2 py-1">
          <Search size={11} color="#fff6" aria-hidden="true" />
          <input
            ref={searchFieldRef}
            type="text"
            placeholder="Search..."
            value={searchText}
            onChange={(event) => {
              setSearchText(event.target.value);
              search(event.target.value);
            }}
            onKeyDown={(event) => {
              if (event.key === "Enter") search(searchText);
            }}
          />
          <button type="button" aria-label="Close search" onClick={() => setSearchOpen(false)}>
            <X size={11} aria-hidden="true" />
          </button>
        </div>
      )}
    </div>
  );
}
