export interface SelectOption<T extends string | number> {
  value: T;
  label: string;
}

export interface SelectInputProps<T extends string | number> {
  value: unknown;
  onChange(value: T): void;
  options: readonly SelectOption<T>[];
  compact?: boolean;
  "aria-label"?: string;
}

/**
 * A drop-down over typed options. Values are compared as text, and the chosen option's own value
 * (number or text) is handed on. A current value that matches no option shows the first option
 * without storing it.
 */
export function SelectInput<T extends string | number>({ value, onChange, options, compact = false, ...rest }: SelectInputProps<T>) {
  const current = String(value);
  const shown = options.some((option) => String(option.value) === current) ? current : String(options[0]?.value ?? "");
  return (
    <select
      className={`form-input ${compact ? "!w-24" : "max-w-[320px]"}`}
      value={shown}
      aria-label={rest["aria-label"]}
      onChange={(event) => {
        const chosen = options.find((option) => String(option.value) === event.target.value);
        if (chosen) onChange(chosen.value);
      }}
    >
      {options.map((option) => (
        <option key={String(option.value)} value={String(option.value)}>
          {option.label}
        </option>
      ))}
    </select>
  );
}
