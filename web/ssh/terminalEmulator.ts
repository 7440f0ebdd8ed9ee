// The terminal emulator as the view uses it: xterm with its fit, web-link, search and Unicode 11
// add-ons behind a narrow interface, so the view can be tested against a stand-in.
import { Terminal, type ITheme } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import { WebLinksAddon } from "@xterm/addon-web-links";
import { SearchAddon } from "@xterm/addon-search";
import { Unicode11Addon } from "@xterm/addon-unicode11";

export type CursorStyle = "block" | "underline" | "bar";

export interface EmulatorOptions {
  fontFamily: string;
  fontSize: number;
  cursorStyle: CursorStyle;
  scrollback: number;
  theme: ITheme;
  /** A web address in the output was clicked. */
  onLink(uri: string): void;
}

export interface Subscription {
  dispose(): void;
}

export interface Emulator {
  readonly cols: number;
  readonly rows: number;
  /** The current font size; undefined when the emulator has none set. */
  getFontSize(): number | undefined;
  setFontSize(size: number): void;
  setTheme(theme: ITheme): void;
  open(parent: HTMLElement): void;
  /** Redraws every visible row. */
  refreshAll(): void;
  write(data: string, parsed?: () => void): void;
  /** As `write`; `parsed` gets how long parsing `data` itself took (ms), not the wait before it. */
  writeTimed(data: string, parsed: (parseMs: number) => void): void;
  /** Sends text as a paste: bracketed when the shell asked for it, line endings as a terminal sends them. */
  paste(text: string): void;
  focus(): void;
  getSelection(): string;
  fit(): void;
  findNext(text: string): void;
  onData(listener: (data: string) => void): Subscription;
  onResize(listener: (size: { cols: number; rows: number }) => void): Subscription;
  onBell(listener: () => void): Subscription;
  onSelectionChange(listener: () => void): Subscription;
  /** Sees every key event before the emulator does; returning false keeps it from the emulator. */
  setKeyFilter(filter: (event: KeyboardEvent) => boolean): void;
  dispose(): void;
}

export function createEmulator(options: EmulatorOptions): Emulator {
  const terminal = new Terminal({
    fontFamily: options.fontFamily,
    fontSize: options.fontSize,
    lineHeight: 1.2,
    cursorBlink: true,
    cursorStyle: options.cursorStyle,
    scrollback: options.scrollback,
    theme: options.theme,
    allowProposedApi: true,
  });
  const fitAddon = new FitAddon();
  const searchAddon = new SearchAddon();
  terminal.loadAddon(fitAddon);
  terminal.loadAddon(new WebLinksAddon((_event, uri) => options.onLink(uri)));
  terminal.loadAddon(searchAddon);
  terminal.loadAddon(new Unicode11Addon());
  terminal.unicode.activeVersion = "11";

  return {
    get cols() {
      return terminal.cols;
    },
    get rows() {
      return terminal.rows;
    },
    getFontSize: () => terminal.options.fontSize,
    setFontSize: (size) => {
      terminal.options.fontSize = size;
    },
    setTheme: (theme) => {
      terminal.options.theme = theme;
    },
    open: (parent) => terminal.open(parent),
    refreshAll: () => terminal.refresh(0, terminal.rows - 1),
    write: (data, parsed) => terminal.write(data, parsed),
    writeTimed: (data, parsed) => {
      // Writes are parsed in order, so the empty one's callback marks when parsing `data` begins.
      let started = performance.now();
      terminal.write("", () => {
        started = performance.now();
      });
      terminal.write(data, () => parsed(performance.now() - started));
    },
    paste: (text) => terminal.paste(text),
    focus: () => terminal.focus(),
    getSelection: () => terminal.getSelection(),
    fit: () => fitAddon.fit(),
    findNext: (text) => {
      searchAddon.findNext(text, { caseSensitive: false, regex: false });
    },
    onData: (listener) => terminal.onData(listener),
    onResize: (listener) => terminal.onResize(listener),
    onBell: (listener) => terminal.onBell(listener),
    onSelectionChange: (listener) => terminal.onSelectionChange(listener),
    setKeyFilter: (filter) => terminal.attachCustomKeyEventHandler(filter),
    dispose: () => terminal.dispose(),
  };
}
