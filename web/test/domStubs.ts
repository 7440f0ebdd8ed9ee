// What jsdom lacks and the screens use: media queries, element resize notifications and the clipboard.

type ResizeCallback = (entries: ResizeObserverEntry[], observer: ResizeObserver) => void;

class StubResizeObserver implements ResizeObserver {
  static readonly instances = new Set<StubResizeObserver>();
  readonly targets = new Set<Element>();

  constructor(private readonly callback: ResizeCallback) {
    StubResizeObserver.instances.add(this);
  }

  observe(target: Element): void {
    this.targets.add(target);
  }

  unobserve(target: Element): void {
    this.targets.delete(target);
  }

  disconnect(): void {
    this.targets.clear();
    StubResizeObserver.instances.delete(this);
  }

  notify(target: Element): void {
    const rect = target.getBoundingClientRect();
    const size = [{ inlineSize: rect.width, blockSize: rect.height }];
    const entry = { target, contentRect: rect, borderBoxSize: size, contentBoxSize: size, devicePixelContentBoxSize: size };
    this.callback([entry as unknown as ResizeObserverEntry], this);
  }
}

/** Runs the callbacks of every resize observer watching `target` (or every observed element). */
export function triggerResize(target?: Element): void {
  for (const observer of [...StubResizeObserver.instances]) {
    for (const observed of observer.targets) {
      if (!target || observed === target) observer.notify(observed);
    }
  }
}

let clipboardText = "";

/** The text the page last wrote to the clipboard. */
export function clipboardContents(): string {
  return clipboardText;
}

export function setClipboardContents(text: string): void {
  clipboardText = text;
}

function stubMatchMedia(query: string): MediaQueryList {
  return {
    matches: false,
    media: query,
    onchange: null,
    addListener: () => {},
    removeListener: () => {},
    addEventListener: () => {},
    removeEventListener: () => {},
    dispatchEvent: () => false,
  };
}

export function installDomStubs(): void {
  Object.defineProperty(window, "matchMedia", { configurable: true, writable: true, value: stubMatchMedia });
  Object.defineProperty(globalThis, "ResizeObserver", { configurable: true, writable: true, value: StubResizeObserver });
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: {
      writeText: async (text: string) => {
        clipboardText = text;
      },
      readText: async () => clipboardText,
    },
  });
}

export function resetDomStubs(): void {
  clipboardText = "";
  StubResizeObserver.instances.clear();
}
