// Page-side wrapper of the shell's window commands. Load it on first use (`await import(...)`),
// so it stays out of the main script.
import { invoke } from "../bridge";

export interface AppWindow {
  readonly label: string;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  isMaximized(): Promise<boolean>;
  close(): Promise<void>;
}

const MAIN_WINDOW_LABEL = "main";

function windowCommand<T>(label: string, command: string): Promise<T> {
  return invoke<T>(`plugin:window|${command}`, { label });
}

/** The application's only window. */
export function getCurrentWindow(): AppWindow {
  const label = MAIN_WINDOW_LABEL;
  return {
    label,
    minimize: () => windowCommand<void>(label, "minimize"),
    toggleMaximize: () => windowCommand<void>(label, "toggle_maximize"),
    isMaximized: () => windowCommand<boolean>(label, "is_maximized"),
    close: () => windowCommand<void>(label, "close"),
  };
}
