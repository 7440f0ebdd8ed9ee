import { Antenna } from "lucide-react";

/** The sibling product's card; nothing behind it is connected yet. */
export function MervikCard() {
  return (
    <div
      className="rounded-[12px] p-4"
      style={{
        border: "1px solid rgba(0,200,255,0.3)",
        background: "linear-gradient(135deg, rgba(0,200,255,0.05) 0%, rgba(0,255,65,0.03) 100%)",
      }}
    >
      <div className="flex items-center justify-between">
        <span className="text-[11px] font-bold tracking-[2px] text-vintral-blue">MERVIK</span>
        <Antenna size={14} className="text-vintral-blue" />
      </div>
      <div className="mt-2 text-[11px] text-vintral-muted">LAN scanner integration for host discovery.</div>
      <div className="mt-3 flex items-center justify-between">
        <button
          type="button"
          className="text-[11px] text-vintral-blue hover:underline"
          onClick={() => window.alert("MERVIK import will be available when MervikBridgeService lands on Windows.")}
        >
          Import hosts →
        </button>
        <span className="flex items-center gap-1.5 text-[9px] text-vintral-faint">
          <span className="h-1.5 w-1.5 rounded-full bg-vintral-green" />
          Shared vault active
        </span>
      </div>
    </div>
  );
}
