// Stands in for the terminal emulator in unit tests (jsdom cannot lay out or measure a real one).
// Records what the view writes and lets tests type, paste, resize, select and ring the bell.
import type { ITheme } from "@xterm/xterm";
import type { Emulator, EmulatorOptions, Subscription } from "../ssh/terminalEmulator";

type Listener<T> = (value: T) => void;

class Channel<T> {
  private readonly listeners = new Set<Listener<T>>();
  add(listener: Listener<T>): Subscription {
    this.listeners.add(listener);
    return { dispose: () => this.listeners.delete(listener) };
  }
  fire(value: T): void {
    for (const listener of [...this.listeners]) listener(value);
  }
  get size(): number {
    return this.listeners.size;
  }
}

export class FakeEmulator implements Emulator {
  static readonly instances: FakeEmulator[] = [];

  /** Everything written, in order. */
  readonly writes: string[] = [];
  readonly pastes: string[] = [];
  readonly searches: string[] = [];
  cols = 80;
  rows = 24;
  fontSize: number | undefined;
  theme: ITheme;
  parent: HTMLElement | null = null;
  focused = false;
  disposed = false;
  selection = "";
  fits = 0;
  refreshes = 0;
  /** The size the next fit produces. */
  fitTo: { cols: number; rows: number } | null = null;

  private readonly data = new Channel<string>();
  private readonly resize = new Channel<{ cols: number; rows: number }>();
  private readonly bell = new Channel<void>();
  private readonly selectionChange = new Channel<void>();

  constructor(readonly options: EmulatorOptions) {
    this.fontSize = options.fontSize;
    this.theme = options.theme;
    FakeEmulator.instances.push(this);
  }

  static last(): FakeEmulator {
    const emulator = FakeEmulator.instances.at(-1);
    if (!emulator) throw new Error("no emulator was created");
    return emulator;
  }

  /** All text written so far. */
  screen(): string {
    return this.writes.join("");
  }

  /** Input as the user types it. */
  type(data: string): void {
    this.data.fire(data);
  }

  ringBell(): void {
    this.bell.fire();
  }

  select(text: string): void {
    this.selection = text;
    this.selectionChange.fire();
  }

  listenerCount(): number {
    return this.data.size + this.resize.size + this.bell.size + this.selectionChange.size;
  }

  getFontSize(): number | undefined {
    return this.fontSize;
  }
  setFontSize(size: number): void {
    this.fontSize = size;
  }
  setTheme(theme: ITheme): void {
    this.theme = theme;
  }
  open(parent: HTMLElement): void {
    this.parent = parent;
  }
  refreshAll(): void {
    this.refreshes++;
  }
  write(data: string, parsed?: () => void): void {
    if (this.disposed) throw new Error("write after dispose");
    this.writes.push(data);
    if (parsed) queueMicrotask(parsed);
  }
  writeTimed(data: string, parsed: (parseMs: number) => void): void {
    this.write(data, () => parsed(0));
  }
  paste(text: string): void {
    this.pastes.push(text);
    // As the emulator does without bracketed paste: line endings become CR, one data chunk.
    this.data.fire(text.replace(/\r?\n/g, "\r"));
  }
  focus(): void {
    this.focused = true;
  }
  getSelection(): string {
    return this.selection;
  }
  fit(): void {
    this.fits++;
    if (this.fitTo && (this.fitTo.cols !== this.cols || this.fitTo.rows !== this.rows)) {
      this.cols = this.fitTo.cols;
      this.rows = this.fitTo.rows;
      this.resize.fire({ cols: this.cols, rows: this.rows });
    }
  }
  findNext(text: string): void {
    this.searches.push(text);
  }
  onData(listener: (data: string) => void): Subscription {
    return this.data.add(listener);
  }
  onResize(listener: (size: { cols: number; rows: number }) => void): Subscription {
    return this.resize.add(listener);
  }
  onBell(listener: () => void): Subscription {
    return this.bell.add(() => listener());
  }
  onSelectionChange(listener: () => void): Subscription {
    return this.selectionChange.add(() => listener());
  }
  keyFilter: ((event: KeyboardEvent) => boolean) | null = null;
  setKeyFilter(filter: (event: KeyboardEvent) => boolean): void {
    this.keyFilter = filter;
  }
  /** A key event as the emulator gets it: true when it would reach the shell. */
  pressKey(init: KeyboardEventInit): boolean {
    const event = new KeyboardEvent("keydown", { cancelable: true, ...init });
    return this.keyFilter ? this.keyFilter(event) : true;
  }
  dispose(): void {
    this.disposed = true;
  }
}

/** Module stand-in for ../ssh/terminalEmulator: `vi.mock("./terminalEmulator", () => fakeEmulatorModule())`. */
export function fakeEmulatorModule() {
  return {
    createEmulator: (options: EmulatorOptions) => new FakeEmulator(options),
  };
}
