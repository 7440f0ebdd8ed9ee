import { forwardRef, type KeyboardEvent, type ReactNode } from "react";

interface CredentialFieldProps {
  icon: ReactNode;
  label: string;
  value: string;
  onChange: (value: string) => void;
  /** Enter in the field; its default action is suppressed. */
  onSubmit: () => void;
  type?: "text" | "password";
}

/** One labelled input row of the credentials dialog; the ref is its input, for focusing. */
export const CredentialField = forwardRef<HTMLInputElement, CredentialFieldProps>(function CredentialField(
  { icon, label, value, onChange, onSubmit, type = "text" },
  ref,
) {
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    onSubmit();
  };
  return (
    <label className="mb-3 block">
      <span className="mb-1 flex items-center gap-1.5 font-mono text-[9px] uppercase tracking-[1px] text-faint">
        {icon}
        {label}
      </span>
      <input
        ref={ref}
        type={type}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={onKeyDown}
        autoComplete={type === "password" ? "current-password" : "username"}
        spellCheck={false}
        className="w-full rounded-md border border-border bg-card px-[10px] py-[7px] font-mono text-[12px] text-[var(--text)] outline-none"
      />
    </label>
  );
});
