// Page-side wrapper of the shell's application queries; loaded on first use.
import { invoke } from "../bridge";

/** The application's version text, e.g. "1.0.36". */
export function getVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}
