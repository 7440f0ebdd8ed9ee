interface SettingToggleProps {
  label: string;
  hint: string;
  value: boolean;
  onChange: (value: boolean) => void;
}

/** A labelled on/off switch; a click flips the value. */
export function SettingToggle({ label, hint, value, onChange }: SettingToggleProps) {
  return (
    <div className="flex items-center justify-between gap-3">
      <div className="min-w-0">
        <div className="text-[10px] text-muted">{label}</div>
        <div className="text-[9px] text-faint">{hint}</div>
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={value}
        aria-label={label}
        title={value ? "On" : "Off"}
        onClick={() => onChange(!value)}
        className="relative h-[18px] w-[34px] shrink-0 rounded-[9px] border-none p-0 transition-colors duration-[120ms]"
        style={{ background: value ? "var(--green)" : "var(--bg-card)" }}
      >
        <span
          aria-hidden="true"
          className="absolute top-[2px] h-[14px] w-[14px] rounded-full transition-[left] duration-[120ms]"
          style={{ left: value ? 18 : 2, background: value ? "#000" : "var(--text-faint)" }}
        />
      </button>
    </div>
  );
}
