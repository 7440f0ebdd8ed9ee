import { ChartColumn, FolderOpen, Sparkles, Terminal, type LucideIcon } from "lucide-react";

const FEATURES: ReadonlyArray<[LucideIcon, string]> = [
  [Terminal, "Full SSH terminal with tabbed sessions"],
  [ChartColumn, "Live CPU, memory & disk dashboards"],
  [FolderOpen, "Browse & transfer files over SFTP"],
  [Sparkles, "AI assistant for terminal output"],
];

export function OnboardingIntro({ onNext }: { onNext: () => void }) {
  return (
    <div className="flex flex-col items-center">
      <div className="flex flex-col items-center gap-2">
        <div className="text-[30px] font-medium tracking-[6px] text-vintral-green">◈ VINTRAL</div>
        <div className="text-[10px] tracking-[2px] text-vintral-green/40">SSH · MONITOR · MANAGE</div>
      </div>
      <h1 className="mt-8 text-center font-display text-[24px] leading-snug font-bold text-white">
        Your servers,
        <br />
        right on your desktop
      </h1>
      <div className="mt-8 w-full rounded-[12px] border border-vintral-green/20 bg-vintral-bg-card">
        {FEATURES.map(([Icon, text], index) => (
          <div
            key={text}
            className={`flex items-center gap-3 px-4 py-3 ${index < FEATURES.length - 1 ? "border-b border-vintral-border" : ""}`}
          >
            <Icon size={16} className="shrink-0 text-vintral-green" />
            <span className="text-[12px] text-white">{text}</span>
          </div>
        ))}
      </div>
      <button
        type="button"
        onClick={onNext}
        className="mt-8 w-full rounded-[12px] bg-vintral-green py-3.5 text-[14px] font-bold text-black hover:opacity-90"
      >
        Get Started
      </button>
    </div>
  );
}
