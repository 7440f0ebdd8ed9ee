export interface SettingsSliderProps {
  /** The whole label, current value included ("Size — 13pt"). */
  label: string;
  hint?: string;
  value: number;
  onChange(value: number): void;
  min: number;
  max: number;
  step: number;
}

/** A full-width range control whose label carries the current value; every movement is handed on. */
export function SettingsSlider({ label, hint, value, onChange, min, max, step }: SettingsSliderProps) {
  return (
    <label className="flex flex-col gap-1.5">
      <span className="font-mono text-[11px] text-white">{label}</span>
      {hint !== undefined && <span className="font-mono text-[10px] text-muted">{hint}</span>}
      <input
        type="range"
        className="mt-1 w-full accent-green"
        min={min}
        max={max}
        step={step}
        value={value}
        onChange={(event) => onChange(Number(event.target.value))}
      />
    </label>
  );
}
