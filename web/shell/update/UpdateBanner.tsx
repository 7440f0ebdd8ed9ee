import { useState } from "react";
import type { UpdateCheckState } from "./useUpdateCheck";

/** The strip under the title bar that offers a newer release; hidden for this run once skipped. */
export function UpdateBanner({ state }: { state: UpdateCheckState }) {
  const [skipped, setSkipped] = useState(false);
  if (!state.available || skipped) return null;

  let action;
  switch (state.downloadStatus) {
    case "downloading":
      action = <span className="text-vintral-green/80">{`Downloading... ${state.downloadProgress ?? ""}%`}</span>;
      break;
    case "installing":
      action = <span className="text-vintral-green/80">Installing...</span>;
      break;
    case "error":
      action = <span className="text-vintral-red">Update failed. Check settings.</span>;
      break;
    default:
      action = (
        <>
          <button
            type="button"
            className="rounded bg-vintral-green px-2 py-0.5 font-bold text-black hover:bg-vintral-green/90"
            onClick={() => void state.downloadAndInstall()}
          >
            Install Update
          </button>
          <button type="button" className="text-vintral-green/70 hover:text-vintral-green" onClick={() => setSkipped(true)}>
            Skip for now
          </button>
        </>
      );
  }

  return (
    <div
      role="status"
      className="flex shrink-0 items-center justify-center gap-3 border-b border-vintral-green/20 bg-vintral-green/10 px-4 py-1.5 font-mono text-[10px]"
    >
      <span className="text-vintral-green">{`Vintral v${state.version ?? ""} is available`}</span>
      {action}
    </div>
  );
}
