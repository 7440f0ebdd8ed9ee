import { formatBytes } from "../stats/formatBytes";

/** A file size as the browser shows it: the same rule as every byte figure of the window. */
export function formatSize(bytes: number): string {
  return formatBytes(bytes);
}

// Made once: a listing of thousands of entries formats a date per visible row on every scroll.
let timeFormat: Intl.DateTimeFormat | undefined;

/** Month, day, hour and minute in the user's locale; "—" when the server sent no time. */
export function formatTime(seconds: number | undefined): string {
  if (!seconds) return "—";
  timeFormat ??= new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" });
  return timeFormat.format(new Date(seconds * 1000));
}

// Newline and tab have marks that common fonts carry; the other control characters show as their
// control pictures.
const CONTROL_MARKS: Record<string, string> = { "\n": "\u21b5", "\r": "\u21b5", "\t": "\u2192" };

/**
 * A remote name made safe to show on one line: control characters (a newline is legal in a file
 * name) become visible marks, so a name never breaks a row or hides part of itself.
 */
export function displayName(name: string): string {
  return name.replace(
    /[\u0000-\u001f\u007f]/g,
    (c) => CONTROL_MARKS[c] ?? String.fromCharCode(c === "\u007f" ? 0x2421 : 0x2400 + c.charCodeAt(0)),
  );
}
