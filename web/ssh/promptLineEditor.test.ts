import { describe, expect, it } from "vitest";
import { SHELL_INPUT, beginPrompt, editorTakesInput, feedPromptLine, type PromptLineState } from "./promptLineEditor";

/** Opens a prompt, then feeds the chunks in turn; collects what was drawn and answered. */
function session(echo: boolean, chunks: string[]) {
  let state: PromptLineState = SHELL_INPUT;
  const opened = beginPrompt(state, echo);
  state = opened.state;
  let screen = opened.screen;
  const answers: string[] = [];
  for (const chunk of chunks) {
    const step = feedPromptLine(state, chunk);
    state = step.state;
    screen += step.screen;
    if (step.answer !== null) answers.push(step.answer);
  }
  return { state, screen, answers };
}

describe("login prompt line editor", () => {
  it.each([
    ["echo on draws typed text", true, ["root"], "root", []],
    ["echo off draws nothing", false, ["s3cret"], "", []],
    ["Enter with CR answers and moves to a new line", false, ["pw\r"], "\r\n", ["pw"]],
    ["Enter with LF answers too", true, ["me\n"], "me\r\n", ["me"]],
    ["CR LF is one Enter, not an empty second answer", false, ["pw\r\n"], "\r\n", ["pw"]],
    ["CR and LF split across chunks are still one Enter", false, ["pw\r", "\n"], "\r\n", ["pw"]],
    ["backspace on an empty line draws nothing", true, ["\x7f\b"], "", []],
    ["backspace erases the last drawn character", true, ["ab\x7f\r"], "ab\b \b\r\n", ["a"]],
    ["backspace with echo off erases silently", false, ["ab\b\r"], "\r\n", ["a"]],
    ["Ctrl+C, Tab and Esc are ignored", true, ["a\x03\tb\x1b\r"], "ab\r\n", ["ab"]],
    ["cursor keys and paste markers never join the answer", true, ["a\x1b[A\x1b[200~b\x1b[201~\x1bOPc\r"], "abc\r\n", ["abc"]],
    ["characters outside the basic plane stay whole", true, ["x😀\x7f😀\r"], "x😀\b \b😀\r\n", ["x😀"]],
    ["a line typed over several chunks", false, ["pa", "ss", "\r"], "\r\n", ["pass"]],
  ])("%s", (_name, echo, chunks, screen, answers) => {
    const result = session(echo, chunks);
    expect(result.screen).toBe(screen);
    expect(result.answers).toEqual(answers);
  });

  it("after an Enter, the rest of a paste is held unseen for the next prompt", () => {
    // "login as: " echoes, yet the password pasted after the user name must never be drawn.
    const login = session(true, ["user\npassword\n"]);
    expect(login.answers).toEqual(["user"]);
    expect(login.screen).toBe("user\r\n");
    expect(login.screen).not.toContain("password");
    expect(editorTakesInput(login.state)).toBe(true);

    const password = beginPrompt(login.state, false);
    expect(password.answer).toBe("password");
    expect(password.screen).toBe("\r\n");
    expect(editorTakesInput(password.state)).toBe(true);
    expect(password.state.typeAhead).toBe("");
  });

  it("several Enters in one chunk answer one prompt each, in order", () => {
    const first = session(false, ["one\rtwo\rthree"]);
    expect(first.answers).toEqual(["one"]);
    const second = beginPrompt(first.state, false);
    expect(second.answer).toBe("two");
    const third = beginPrompt(second.state, false);
    expect(third.answer).toBeNull();
    const finished = feedPromptLine(third.state, "\r");
    expect(finished.answer).toBe("three");
  });

  it("held input typed into an echoing prompt stays hidden, and backspace does not erase the prompt", () => {
    const held = session(false, ["pw\rab"]);
    const next = beginPrompt(held.state, true);
    expect(next.screen).toBe("");
    const typed = feedPromptLine(next.state, "c\x7f\x7f\x7f\r");
    // Only the drawn "c" is erased on screen; the hidden "ab" is removed silently.
    expect(typed.screen).toBe("c\b \b\r\n");
    expect(typed.answer).toBe("");
  });

  it("a new prompt drops an unfinished line", () => {
    const unfinished = session(true, ["abc"]);
    const next = beginPrompt(unfinished.state, false);
    const answered = feedPromptLine(next.state, "x\r");
    expect(answered.answer).toBe("x");
  });

  it("shell input is never taken by the editor", () => {
    expect(editorTakesInput(SHELL_INPUT)).toBe(false);
    const step = feedPromptLine(SHELL_INPUT, "ls\r");
    expect(step).toEqual({ state: SHELL_INPUT, screen: "", answer: null });
  });
});
