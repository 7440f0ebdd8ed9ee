import type { ReactNode } from "react";

export interface ToggleRowProps {
  /** Usually text; may hold more (a status dot before a server name). */
  label: ReactNode;
  description?: string;
  value: boolean;
  onChange(value: boolean): void;
  /** The switch's accessible name when the label is not plain text. */
  name?: string;
}

/** A labelled on/off switch. */
export function ToggleRow({ label, description, value, onChange, name }: ToggleRowProps) {
  const accessibleName = name ?? (typeof label === "string" ? label : undefined);
  return (
    <div className="flex items-center justify-between border-b border-border/50 py-2">
      <div className="mr-6 flex min-w-0 flex-col">
        <span className="flex items-center gap-2 font-mono text-[11px] text-white">{label}</span>
        {description !== undefined && <span className="mt-0.5 font-mono text-[10px] text-muted">{description}</span>}
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={value}
        aria-label={accessibleName}
        onClick={() => onChange(!value)}
        className={`relative h-5 w-10 shrink-0 rounded-full transition-colors duration-200 ${
          value ? "bg-green" : "border border-border bg-card"
        }`}
      >
        <span
          aria-hidden="true"
          className="absolute top-[2px] bottom-[2px] w-4 rounded-full bg-black transition-[left] duration-200"
          style={{ left: value ? 22 : 2 }}
        />
      </button>
    </div>
  );
}
