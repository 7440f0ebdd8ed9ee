// Keyboard and mouse translation from DOM events to the host's RDP input records.

// Set-1 make codes by KeyboardEvent.code; extended keys share their code with the plain key and
// travel with the E0 flag (isExtendedKey).
const SCAN_CODES: Readonly<Record<string, number>> = {
  Escape: 1, Digit1: 2, Digit2: 3, Digit3: 4, Digit4: 5, Digit5: 6, Digit6: 7, Digit7: 8,
  Digit8: 9, Digit9: 10, Digit0: 11, Minus: 12, Equal: 13, Backspace: 14, Tab: 15, KeyQ: 16,
  KeyW: 17, KeyE: 18, KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24,
  KeyP: 25, BracketLeft: 26, BracketRight: 27, Enter: 28, ControlLeft: 29, KeyA: 30, KeyS: 31, KeyD: 32,
  KeyF: 33, KeyG: 34, KeyH: 35, KeyJ: 36, KeyK: 37, KeyL: 38, Semicolon: 39, Quote: 40,
  Backquote: 41, ShiftLeft: 42, Backslash: 43, KeyZ: 44, KeyX: 45, KeyC: 46, KeyV: 47, KeyB: 48,
  KeyN: 49, KeyM: 50, Comma: 51, Period: 52, Slash: 53, ShiftRight: 54, NumpadMultiply: 55, AltLeft: 56,
  Space: 57, CapsLock: 58, F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64,
  F7: 65, F8: 66, F9: 67, F10: 68, F11: 87, F12: 88, Home: 71, ArrowUp: 72,
  PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79, ArrowDown: 80, PageDown: 81, Insert: 82, Delete: 83,
  ControlRight: 29, AltRight: 56, NumpadEnter: 28, NumpadDivide: 53,
};

const EXTENDED_KEYS: ReadonlySet<string> = new Set([
  "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End", "PageUp", "PageDown",
  "Insert", "Delete", "ControlRight", "AltRight", "NumpadEnter", "NumpadDivide",
]);

/** The set-1 make code of a KeyboardEvent `code`; 0 for keys outside the table. */
export function scanCodeForKey(code: string): number {
  return Object.hasOwn(SCAN_CODES, code) ? SCAN_CODES[code]! : 0;
}

/** True for the keys sent with the E0 prefix. */
export function isExtendedKey(code: string): boolean {
  return EXTENDED_KEYS.has(code);
}

/** DOM mouse button → the host's button: 1 left, 2 right, 3 middle, 0 none. */
export function domButtonToRdp(button: number): number {
  if (button === 0) return 1;
  if (button === 2) return 2;
  if (button === 1) return 3;
  return 0;
}

/** Wheel steps for a wheel event: away from the user (negative delta) is forward, +1. */
export function wheelSteps(deltaY: number): number {
  if (deltaY > 0) return -1;
  if (deltaY < 0) return 1;
  return 0;
}

export interface DisplayedRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/**
 * A pointer position in the remote desktop's pixels, for a canvas shown in `rect` (stretched to it).
 * Null when the canvas has no displayed area.
 */
export function remotePoint(
  clientX: number,
  clientY: number,
  rect: DisplayedRect,
  remote: { width: number; height: number },
): { x: number; y: number } | null {
  if (!(rect.width > 0) || !(rect.height > 0)) return null;
  const x = Math.round(((clientX - rect.left) / rect.width) * remote.width);
  const y = Math.round(((clientY - rect.top) / rect.height) * remote.height);
  return {
    x: Math.min(Math.max(x, 0), Math.max(remote.width - 1, 0)),
    y: Math.min(Math.max(y, 0), Math.max(remote.height - 1, 0)),
  };
}
