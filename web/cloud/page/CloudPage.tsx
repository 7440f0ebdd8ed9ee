import { PanelRightClose, PanelRightOpen } from "lucide-react";
import { useAppStore } from "../../shell/store";
import { useLocalStorage } from "../../shell/useLocalStorage";
import { AccountCard } from "./AccountCard";
import { CloudInspector } from "./CloudInspector";
import { CloudSignInCard } from "./CloudSignInCard";
import { ConnectedDevicesCard } from "./ConnectedDevicesCard";
import { DataPrivacyCard } from "./DataPrivacyCard";
import { MervikCard } from "./MervikCard";
import { SyncCard } from "./SyncCard";
import { SyncCounters } from "./SyncCounters";

export const SHOW_INSPECTOR_KEY = "win.cloud.showInspector";

/** The account screen: sign-in while signed out, otherwise account, sync, devices and data. */
export function CloudPage() {
  const isAuthenticated = useAppStore((state) => state.isAuthenticated);
  const userEmail = useAppStore((state) => state.userEmail);
  const [showInspector, setShowInspector] = useLocalStorage<boolean>(SHOW_INSPECTOR_KEY, true);

  if (!isAuthenticated || !userEmail) {
    return (
      <div className="flex min-h-0 flex-1 items-center justify-center" style={{ background: "var(--bg)" }}>
        <CloudSignInCard />
      </div>
    );
  }

  return (
    <div className="flex min-h-0 flex-1 overflow-hidden font-mono">
      <div className="min-w-0 flex-1 overflow-y-auto p-6">
        <div className="mx-auto flex max-w-[768px] flex-col gap-5">
          <div className="flex items-start justify-between">
            <div>
              <div className="text-vintral-label">◈ VINTRAL CLOUD</div>
              <h1 className="font-display text-[24px] font-bold text-white">Account &amp; Sync</h1>
            </div>
            <button
              type="button"
              title={showInspector ? "Hide inspector" : "Show inspector"}
              aria-label={showInspector ? "Hide inspector" : "Show inspector"}
              onClick={() => setShowInspector(!showInspector)}
              className="rounded p-2 text-vintral-muted hover:bg-vintral-bg-card hover:text-vintral-green"
            >
              {showInspector ? <PanelRightClose size={16} /> : <PanelRightOpen size={16} />}
            </button>
          </div>
          <AccountCard />
          <SyncCard />
          <SyncCounters />
          <ConnectedDevicesCard />
          <MervikCard />
          <DataPrivacyCard />
        </div>
      </div>
      {showInspector && <CloudInspector />}
    </div>
  );
}
