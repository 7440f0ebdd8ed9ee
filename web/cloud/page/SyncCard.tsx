import { Lock, RefreshCw } from "lucide-react";
import { useState } from "react";
import { useAppStore } from "../../shell/store";
import { failureText } from "../accountAuth";
import { formatRelativeTime } from "../formatRelativeTime";
import { fullSync } from "../fullSync";
import { buildSecurityFacts } from "../securityFacts";

const STATE_WORDS = {
  synced: ["SYNCED", "text-vintral-green"],
  syncing: ["SYNCING…", "text-vintral-amber"],
  error: ["ERROR", "text-vintral-red"],
} as const;

function StateIndicator({ status }: { status: string }) {
  if (status === "synced")
    return <span className="h-2.5 w-2.5 rounded-full bg-vintral-green" style={{ boxShadow: "0 0 8px rgba(0,255,65,0.6)" }} />;
  if (status === "syncing") return <RefreshCw size={12} className="animate-spin text-vintral-green" />;
  if (status === "error") return <span className="h-2.5 w-2.5 rounded-full bg-vintral-red" />;
  return <span className="bg-faint h-2.5 w-2.5 rounded-full" />;
}

export function SyncCard() {
  const syncStatus = useAppStore((state) => state.syncStatus);
  const lastSyncDate = useAppStore((state) => state.lastSyncDate);
  const [busy, setBusy] = useState(false);
  const [word, colour] = STATE_WORDS[syncStatus as keyof typeof STATE_WORDS] ?? ["NOT SYNCED", "text-vintral-faint"];

  const syncNow = async () => {
    const store = useAppStore.getState();
    setBusy(true);
    store.setSyncStatus("syncing");
    store.appendSyncLog("Sync started");
    try {
      await fullSync();
      store.setSyncStatus("synced");
      store.setLastSyncDate(new Date());
      store.appendSyncLog("Sync complete");
    } catch (error) {
      store.setSyncStatus("error");
      store.appendSyncLog("Sync failed", failureText(error, "unknown error"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="card p-5">
      <div className="flex items-center gap-3">
        <StateIndicator status={syncStatus} />
        <div className="flex-1">
          <div className={`text-[14px] font-bold ${colour}`} data-testid="sync-state">
            {word}
          </div>
          {lastSyncDate && (
            <div className="text-[10px] text-vintral-faint">Last sync: {formatRelativeTime(lastSyncDate)}</div>
          )}
        </div>
        <button
          type="button"
          disabled={busy}
          onClick={() => void syncNow()}
          className="flex items-center gap-1 text-[11px] text-vintral-green hover:underline disabled:opacity-50"
        >
          <RefreshCw size={11} className={busy ? "animate-spin" : ""} />
          Sync Now
        </button>
      </div>
      <div className="mt-3 inline-flex items-center gap-1.5 rounded-full bg-vintral-green-dim px-2.5 py-1">
        <Lock size={10} className="text-vintral-green" />
        <span className="text-[10px] text-vintral-muted">{buildSecurityFacts().badge}</span>
      </div>
    </div>
  );
}
