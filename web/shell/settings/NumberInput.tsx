export interface NumberInputProps {
  value: number;
  onChange(value: number): void;
  min: number;
  max: number;
  "aria-label"?: string;
}

/** A number field; min and max are hints only. An emptied field gives 0; text that is no number is not passed on. */
export function NumberInput({ value, onChange, min, max, ...rest }: NumberInputProps) {
  return (
    <input
      type="number"
      className="form-input !w-32"
      value={value}
      min={min}
      max={max}
      aria-label={rest["aria-label"]}
      onChange={(event) => {
        const next = Number(event.target.value);
        if (!Number.isNaN(next)) onChange(next);
      }}
    />
  );
}
