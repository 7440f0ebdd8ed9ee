import { useEffect, useId, useRef } from "react";
import { AnimatePresence, motion } from "motion/react";
import { FolderPlus } from "lucide-react";

export interface GroupNameDialogProps {
  open: boolean;
  name: string;
  error: string;
  onChange: (name: string) => void;
  onSubmit: () => void;
  onCancel: () => void;
  title?: string;
  submitLabel?: string;
}

export function GroupNameDialog({
  open,
  name,
  error,
  onChange,
  onSubmit,
  onCancel,
  title = "New Group",
  submitLabel = "Create Group",
}: GroupNameDialogProps) {
  const inputId = useId();
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (open) input.current?.focus();
  }, [open]);

  return (
    <AnimatePresence>
      {open && (
        <motion.div
          className="fixed inset-0 z-50 flex items-center justify-center bg-black/70"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={{ duration: 0.12 }}
          onClick={(event) => {
            if (event.target === event.currentTarget) onCancel();
          }}
        >
          <div role="dialog" aria-modal="true" aria-label={title} className="w-[320px] rounded-lg border border-border bg-panel p-4">
            <div className="mb-3 flex items-center gap-2">
              <FolderPlus size={14} className="text-blue" />
              <h2 className="font-mono text-[12px] text-[var(--text)]">{title}</h2>
            </div>
            <label htmlFor={inputId} className="text-vintral-label">
              Group name
            </label>
            <input
              id={inputId}
              ref={input}
              className="form-input mt-1.5"
              placeholder="e.g. Production"
              value={name}
              onChange={(event) => onChange(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") {
                  event.preventDefault();
                  onSubmit();
                } else if (event.key === "Escape") {
                  event.preventDefault();
                  onCancel();
                }
              }}
            />
            {error !== "" && <p className="mt-1.5 font-mono text-[10px] text-red">{error}</p>}
            <div className="mt-4 flex justify-end gap-2">
              <button type="button" className="rounded px-3 py-1.5 font-mono text-[11px] text-muted hover:text-[var(--text)]" onClick={onCancel}>
                Cancel
              </button>
              <button
                type="button"
                disabled={name.trim() === ""}
                className="rounded border border-[var(--border-green)] bg-[var(--green-dim)] px-3 py-1.5 font-mono text-[11px] text-green disabled:opacity-40"
                onClick={onSubmit}
              >
                {submitLabel}
              </button>
            </div>
          </div>
        </motion.div>
      )}
    </AnimatePresence>
  );
}
