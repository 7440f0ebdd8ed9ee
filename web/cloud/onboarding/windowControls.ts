// The overlay's own window buttons. Failures are ignored: a button that cannot act does nothing.
import { getAppWindow } from "../../shell/chrome/appWindow";

type WindowAction = "minimize" | "toggleMaximize" | "close";

export async function windowAction(action: WindowAction): Promise<void> {
  try {
    const window = await getAppWindow();
    await window?.[action]();
  } catch {
    // ignored
  }
}
