// Page-side wrapper of the shell's process commands; loaded on first use.
import { invoke } from "../bridge";

/** Ends the application and starts it again. */
export function relaunch(): Promise<void> {
  return invoke<void>("plugin:process|restart");
}

/** Ends the application with `code`. */
export function exit(code = 0): Promise<void> {
  return invoke<void>("plugin:process|exit", { code });
}
