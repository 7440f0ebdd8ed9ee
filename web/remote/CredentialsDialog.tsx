import { useEffect, useRef, useState } from "react";
import { AnimatePresence, motion } from "motion/react";
import { KeyRound, Lock, User, X } from "lucide-react";
import { CredentialField } from "./CredentialField";

export interface CredentialsDialogProps {
  isOpen: boolean;
  title?: string;
  subtitle?: string;
  initialUsername?: string;
  requirePassword?: boolean;
  showPassword?: boolean;
  onSubmit: (credentials: { username: string; password: string }) => void;
  onCancel: () => void;
}

const FOCUS_DELAY_MS = 50;

/** Whether the dialog may submit: a user name that is not blank and, where one is required, a password. */
export function credentialsValid(username: string, password: string, showPassword: boolean, requirePassword: boolean): boolean {
  return username.trim() !== "" && (!showPassword || !requirePassword || password !== "");
}

/** A modal asking for a user name and password; the owner opens and closes it. */
export function CredentialsDialog({
  isOpen,
  title = "Enter credentials",
  subtitle,
  initialUsername = "",
  requirePassword = true,
  showPassword = true,
  onSubmit,
  onCancel,
}: CredentialsDialogProps) {
  const [username, setUsername] = useState(initialUsername);
  const [password, setPassword] = useState("");
  const usernameRef = useRef<HTMLInputElement>(null);
  const passwordRef = useRef<HTMLInputElement>(null);

  // Each opening starts from the given user name and an empty password.
  useEffect(() => {
    if (!isOpen) return;
    setUsername(initialUsername);
    setPassword("");
    const timer = setTimeout(() => {
      (initialUsername !== "" ? passwordRef.current ?? usernameRef.current : usernameRef.current)?.focus();
    }, FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [isOpen, initialUsername]);

  const valid = credentialsValid(username, password, showPassword, requirePassword);
  const submit = () => {
    if (valid) onSubmit({ username: username.trim(), password });
  };

  return (
    <AnimatePresence>
      {isOpen && (
        <motion.div
          key="credentials"
          className="fixed inset-0 z-[2000] flex items-center justify-center bg-black/60"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={{ duration: 0.15 }}
          onClick={onCancel}
          onKeyDown={(event) => {
            if (event.key === "Escape") onCancel();
          }}
        >
          <motion.div
            role="dialog"
            aria-modal="true"
            aria-label={title}
            className="w-[380px] rounded-[10px] border border-border bg-panel p-5 text-left shadow-[0_20px_60px_rgba(0,0,0,0.5)]"
            initial={{ opacity: 0, scale: 0.95 }}
            animate={{ opacity: 1, scale: 1 }}
            exit={{ opacity: 0, scale: 0.95 }}
            transition={{ duration: 0.15 }}
            onClick={(event) => event.stopPropagation()}
          >
            <div className={`flex items-center justify-between ${subtitle ? "mb-2" : "mb-4"}`}>
              <div className="flex min-w-0 items-center">
                <KeyRound size={14} color="var(--green)" className="mr-2 shrink-0" aria-hidden="true" />
                <h2 className="truncate font-mono text-[13px] font-semibold text-[var(--text)]">{title}</h2>
              </div>
              <button type="button" aria-label="Cancel" className="border-none bg-transparent p-0" onClick={onCancel}>
                <X size={14} color="var(--text-faint)" aria-hidden="true" />
              </button>
            </div>
            {subtitle && <p className="mb-4 font-mono text-[10px] leading-[1.5] text-muted">{subtitle}</p>}
            <CredentialField
              ref={usernameRef}
              icon={<User size={11} aria-hidden="true" />}
              label="Username"
              value={username}
              onChange={setUsername}
              onSubmit={() => passwordRef.current?.focus()}
            />
            {showPassword && (
              <CredentialField
                ref={passwordRef}
                icon={<Lock size={11} aria-hidden="true" />}
                label={requirePassword ? "Password" : "Password (optional)"}
                type="password"
                value={password}
                onChange={setPassword}
                onSubmit={submit}
              />
            )}
            <div className="mt-4 flex justify-end gap-2">
              <button
                type="button"
                onClick={onCancel}
                className="rounded border border-border bg-transparent px-[14px] py-[6px] font-mono text-[11px] font-semibold text-muted"
              >
                Cancel
              </button>
              <button
                type="button"
                onClick={submit}
                disabled={!valid}
                className={`rounded border border-[var(--border-green)] px-[14px] py-[6px] font-mono text-[11px] font-semibold ${
                  valid ? "cursor-pointer bg-[var(--green)] text-black" : "cursor-not-allowed bg-card text-faint opacity-60"
                }`}
              >
                Connect
              </button>
            </div>
          </motion.div>
        </motion.div>
      )}
    </AnimatePresence>
  );
}
