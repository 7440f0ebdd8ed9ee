import { Cloud } from "lucide-react";
import { motion } from "motion/react";
import { useState } from "react";
import { CONFIRM_EMAIL, createAccountWithEmail, failureText, signInWithEmail } from "../accountAuth";

/** Sign-in and account creation for a signed-out user on the Cloud page. */
export function CloudSignInCard() {
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [confirmationSent, setConfirmationSent] = useState(false);
  const [signingIn, setSigningIn] = useState(false);
  const [creating, setCreating] = useState(false);
  const filled = email !== "" && password !== "";
  const disabled = !filled || signingIn || creating;

  const signIn = async () => {
    setError(null);
    setSigningIn(true);
    try {
      await signInWithEmail(email, password);
    } catch (failure) {
      setError(failureText(failure, "Sign in failed"));
    } finally {
      setSigningIn(false);
    }
  };

  const createAccount = async () => {
    setError(null);
    setConfirmationSent(false);
    setCreating(true);
    try {
      if ((await createAccountWithEmail(email, password)) === "confirm-email") setConfirmationSent(true);
    } catch (failure) {
      setError(failureText(failure, "Sign up failed"));
    } finally {
      setCreating(false);
    }
  };

  return (
    <motion.div
      initial={{ opacity: 0, y: 20 }}
      animate={{ opacity: 1, y: 0 }}
      className="flex w-[340px] flex-col items-center gap-3 rounded-[12px] p-[28px] font-mono"
      style={{ background: "var(--bg-panel)", border: "1px solid var(--border)" }}
    >
      <Cloud size={48} style={{ color: "var(--green)" }} />
      <div className="font-display text-[18px] font-bold" style={{ color: "var(--text)" }}>
        Vintral Cloud
      </div>
      <div className="text-center text-[12px]" style={{ color: "var(--text-muted)" }}>
        Sign in to sync servers and settings across devices.
      </div>
      <input
        className="form-input"
        type="email"
        placeholder="Email"
        value={email}
        onChange={(e) => setEmail(e.target.value)}
      />
      <input
        className="form-input"
        type="password"
        placeholder="Password"
        value={password}
        onChange={(e) => setPassword(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && filled) void signIn();
        }}
      />
      {error && (
        <div
          role="alert"
          className="w-full rounded px-2 py-1.5 text-center text-[10px]"
          style={{ color: "var(--red)", background: "rgba(255, 59, 92, 0.1)", border: "1px solid rgba(255, 59, 92, 0.2)" }}
        >
          {error}
        </div>
      )}
      {confirmationSent && (
        <div
          className="w-full rounded px-2 py-1.5 text-center text-[10px]"
          style={{ color: "var(--green)", background: "var(--green-dim)", border: "1px solid var(--border-green)" }}
        >
          {CONFIRM_EMAIL}
        </div>
      )}
      <div className="flex w-full gap-2">
        <button
          type="button"
          disabled={disabled}
          onClick={() => void signIn()}
          className="flex-1 rounded-md py-2 text-[12px] font-bold text-black disabled:opacity-50"
          style={{ background: "var(--green)" }}
        >
          {signingIn ? "Signing in…" : "Sign In"}
        </button>
        <button
          type="button"
          disabled={disabled}
          onClick={() => void createAccount()}
          className="flex-1 rounded-md py-2 text-[12px] disabled:opacity-50"
          style={{ background: "var(--bg-card)", border: "1px solid var(--border)", color: "var(--text)" }}
        >
          {creating ? "Creating…" : "Create Account"}
        </button>
      </div>
    </motion.div>
  );
}
