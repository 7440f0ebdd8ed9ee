// The line editor that answers the host's login prompts inside the terminal while a session connects.
// Pure: each step takes the state and a chunk of input and says what to draw and what to answer.

/**
 * "shell": input belongs to the shell. "line": a prompt waits and input edits its answer.
 * "hold": an answer was just sent; further input is kept, unseen, for the next prompt.
 */
export type PromptLineMode = "shell" | "line" | "hold";

export interface PromptLineState {
  mode: PromptLineMode;
  /** Whether typed characters are drawn (false for passwords). */
  echo: boolean;
  /** The answer typed so far. */
  buffer: string;
  /** How many leading characters of `buffer` came from held input and were never drawn. */
  hidden: number;
  /** Raw input received after an answer and before the next prompt. */
  typeAhead: string;
  /** The previous character was CR, so an LF right after it completes the same Enter. */
  afterCr: boolean;
}

/** Where the editor is inside an escape sequence (cursor keys, function keys, paste markers), which never joins an answer. */
type EscapeState = "none" | "start" | "csi" | "ss3";

export interface PromptLineStep {
  state: PromptLineState;
  /** Text to write to the terminal. */
  screen: string;
  /** The finished answer to send to the host, if an Enter completed one. */
  answer: string | null;
}

export const SHELL_INPUT: PromptLineState = Object.freeze({
  mode: "shell",
  echo: false,
  buffer: "",
  hidden: 0,
  typeAhead: "",
  afterCr: false,
});

const ESC = "\x1b";
const ERASE_ONE = "\b \b";

/** True when input goes to the line editor instead of the shell. */
export function editorTakesInput(state: PromptLineState): boolean {
  return state.mode !== "shell";
}

/** Handles one input chunk, character by character (whole code points, so astral characters stay intact). */
export function feedPromptLine(state: PromptLineState, chunk: string): PromptLineStep {
  return run(state, chunk, state.echo);
}

/**
 * A new prompt takes the keyboard: any earlier unfinished answer is dropped, and input held since the
 * last answer is replayed into it without being drawn, so a pasted "user\npassword\n" never shows
 * the password even when the first prompt echoes.
 */
export function beginPrompt(state: PromptLineState, echo: boolean): PromptLineStep {
  const fresh: PromptLineState = { ...state, mode: "line", echo, buffer: "", hidden: 0, typeAhead: "" };
  return run(fresh, state.typeAhead, false);
}

function run(start: PromptLineState, chunk: string, draw: boolean): PromptLineStep {
  let { mode, buffer, hidden, typeAhead, afterCr } = start;
  // The emulator reports every key's sequence in one chunk, so a lone Esc never spans two.
  let escape: EscapeState = "none";
  let screen = "";
  let answer: string | null = null;

  for (const ch of chunk) {
    if (mode === "shell") break;
    const continuesEnter = afterCr && ch === "\n";
    afterCr = false;
    if (continuesEnter) continue;

    if (mode === "hold") {
      typeAhead += ch;
      continue;
    }

    if (escape !== "none") {
      // A control character cuts a sequence short and then counts as itself (Esc, then Enter).
      if (ch >= " ") {
        escape = nextEscapeState(escape, ch);
        continue;
      }
      escape = "none";
    }

    if (ch === "\r" || ch === "\n") {
      afterCr = ch === "\r";
      screen += "\r\n";
      answer = buffer;
      buffer = "";
      hidden = 0;
      mode = "hold";
      draw = false;
    } else if (ch === "\x7f" || ch === "\b") {
      if (buffer.length > 0) {
        const chars = Array.from(buffer);
        chars.pop();
        buffer = chars.join("");
        if (chars.length < hidden) hidden = chars.length;
        else if (draw) screen += ERASE_ONE;
      }
    } else if (ch === ESC) {
      escape = "start";
    } else if (ch >= " ") {
      buffer += ch;
      if (draw) screen += ch;
      else hidden = Array.from(buffer).length;
    }
    // Every other control character (Ctrl+C, Tab, ...) is ignored.
  }

  return { state: { ...start, mode, buffer, hidden, typeAhead, afterCr }, screen, answer };
}

function nextEscapeState(escape: EscapeState, ch: string): EscapeState {
  if (escape === "start") {
    if (ch === "[") return "csi";
    if (ch === "O") return "ss3";
    return "none";
  }
  if (escape === "csi") {
    // Parameter and intermediate bytes continue the sequence; a final byte ends it.
    const code = ch.codePointAt(0) ?? 0;
    return code >= 0x40 && code <= 0x7e ? "none" : "csi";
  }
  return "none";
}
