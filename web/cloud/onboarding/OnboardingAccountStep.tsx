import { LoaderCircle, UserPlus } from "lucide-react";
import { CONFIRM_EMAIL } from "../accountAuth";

export type AccountMode = "signIn" | "createAccount";

export interface OnboardingAccountStepProps {
  mode: AccountMode;
  setMode(mode: AccountMode): void;
  email: string;
  setEmail(email: string): void;
  password: string;
  setPassword(password: string): void;
  working: boolean;
  authError: string | null;
  showConfirmEmail: boolean;
  onSubmit(): void;
}

const TABS: ReadonlyArray<[AccountMode, string]> = [
  ["signIn", "Sign In"],
  ["createAccount", "Create Account"],
];

export function OnboardingAccountStep(props: OnboardingAccountStepProps) {
  const { mode, setMode, email, setEmail, password, setPassword, working, authError, showConfirmEmail, onSubmit } = props;
  const disabled = email === "" || password === "" || working;
  return (
    <div className="flex flex-col items-center">
      <UserPlus size={48} className="text-vintral-green" />
      <h1 className="mt-4 text-center font-display text-[20px] font-bold text-white">
        {mode === "signIn" ? "Welcome back" : "Create your account"}
      </h1>
      <p className="mt-2 text-center text-[12px] leading-relaxed text-vintral-muted">
        An account syncs your servers, keys, and commands
        <br />
        securely across all your devices.
      </p>
      <div className="mt-6 flex w-full overflow-hidden rounded-[8px] border border-vintral-border" role="tablist">
        {TABS.map(([tab, label]) => (
          <button
            key={tab}
            type="button"
            role="tab"
            aria-selected={mode === tab}
            onClick={() => setMode(tab)}
            className={`flex-1 py-2 text-[12px] ${
              mode === tab ? "bg-vintral-green font-bold text-black" : "bg-vintral-bg-card text-vintral-muted hover:text-white"
            }`}
          >
            {label}
          </button>
        ))}
      </div>
      <div className="mt-5 flex w-full flex-col gap-3">
        <input className="form-input" type="email" placeholder="Email" value={email} onChange={(e) => setEmail(e.target.value)} />
        <input
          className="form-input"
          type="password"
          placeholder="Password"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") onSubmit();
          }}
        />
        {authError && (
          <div role="alert" className="rounded border border-vintral-red/20 bg-vintral-red/10 p-2 text-center text-[10px] text-vintral-red">
            {authError}
          </div>
        )}
        {showConfirmEmail && (
          <div className="rounded border border-vintral-green/20 bg-vintral-green/10 p-2 text-center text-[10px] text-vintral-green">
            {CONFIRM_EMAIL}
          </div>
        )}
      </div>
      <button
        type="button"
        disabled={disabled}
        onClick={onSubmit}
        className="mt-6 flex w-full items-center justify-center gap-2 rounded-[12px] bg-vintral-green py-3.5 text-[14px] font-bold text-black hover:opacity-90 disabled:opacity-50"
      >
        {working ? (
          <>
            <LoaderCircle size={14} className="animate-spin" />
            Please wait…
          </>
        ) : mode === "signIn" ? (
          "Sign In"
        ) : (
          "Create Account"
        )}
      </button>
      <p className="mt-4 max-w-[320px] text-center text-[10px] leading-relaxed text-vintral-faint">
        An account is required to use Vintral — it's how your servers, keys, and settings sync between devices.
      </p>
    </div>
  );
}
