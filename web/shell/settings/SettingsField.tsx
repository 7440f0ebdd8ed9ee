import type { ReactNode } from "react";

/** A labelled control: label, optional hint, then the control. */
export function SettingsField({ label, hint, children }: { label: string; hint?: string; children?: ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <span className="font-mono text-[11px] text-white">{label}</span>
      {hint !== undefined && <span className="font-mono text-[10px] text-muted">{hint}</span>}
      <div className="mt-1">{children}</div>
    </div>
  );
}
