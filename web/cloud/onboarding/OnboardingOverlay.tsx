import { Minus, Square, X } from "lucide-react";
import { AnimatePresence, motion } from "motion/react";
import { useState, type ReactNode } from "react";
import { createAccountWithEmail, failureText, signInWithEmail } from "../accountAuth";
import { OnboardingAccountStep, type AccountMode } from "./OnboardingAccountStep";
import { OnboardingIntro } from "./OnboardingIntro";
import { windowAction } from "./windowControls";

const STEPS = ["intro", "account"] as const;
type Step = (typeof STEPS)[number];

function OverlayWindowButton({ label, isClose = false, onClick, children }: { label: string; isClose?: boolean; onClick: () => void; children: ReactNode }) {
  const hover = isClose ? "hover:bg-[#c42b1c]" : "hover:bg-white/10";
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      onClick={onClick}
      className={`flex h-[30px] w-[30px] cursor-pointer items-center justify-center rounded border-none bg-transparent text-vintral-muted hover:text-white ${hover}`}
    >
      {children}
    </button>
  );
}

/** Covers the window until the user is signed in and has been through onboarding once. */
export function OnboardingOverlay({ onComplete }: { onComplete: () => void }) {
  const [step, setStep] = useState<Step>("intro");
  const [mode, setModeState] = useState<AccountMode>("createAccount");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [working, setWorking] = useState(false);
  const [authError, setAuthError] = useState<string | null>(null);
  const [showConfirmEmail, setShowConfirmEmail] = useState(false);
  const stepIndex = STEPS.indexOf(step);

  const setMode = (next: AccountMode) => {
    setModeState(next);
    setAuthError(null);
    setShowConfirmEmail(false);
  };

  const submit = async () => {
    if (email === "" || password === "" || working) return;
    setWorking(true);
    setAuthError(null);
    setShowConfirmEmail(false);
    try {
      const outcome = mode === "signIn" ? await signInWithEmail(email, password) : await createAccountWithEmail(email, password);
      if (outcome === "confirm-email") setShowConfirmEmail(true);
      else if (mode === "signIn" || outcome === "signed-in") onComplete();
    } catch (error) {
      setAuthError(failureText(error, "Authentication failed"));
    } finally {
      setWorking(false);
    }
  };

  return (
    <div
      className="titlebar-no-drag fixed inset-0 z-50 flex flex-col items-center font-mono"
      style={{ background: "var(--bg)" }}
      data-testid="onboarding-overlay"
    >
      <div className="absolute top-2 right-2 flex gap-0.5">
        <OverlayWindowButton label="Minimize" onClick={() => void windowAction("minimize")}>
          <Minus size={15} />
        </OverlayWindowButton>
        <OverlayWindowButton label="Maximize" onClick={() => void windowAction("toggleMaximize")}>
          <Square size={13} />
        </OverlayWindowButton>
        <OverlayWindowButton label="Close Vintral" isClose onClick={() => void windowAction("close")}>
          <X size={15} />
        </OverlayWindowButton>
      </div>
      <div className="mt-8 flex gap-1.5" data-testid="onboarding-steps">
        {STEPS.map((name, index) => (
          <span
            key={name}
            data-current={index === stepIndex}
            className={`h-1.5 rounded-full transition-all duration-200 ${index === stepIndex ? "w-6" : "w-1.5"} ${
              index <= stepIndex ? "bg-vintral-green" : "bg-vintral-border"
            }`}
          />
        ))}
      </div>
      <div className="flex w-full flex-1 items-center justify-center overflow-y-auto px-6">
        <AnimatePresence mode="wait">
          <motion.div
            key={step}
            className="w-[460px] max-w-full"
            initial={{ opacity: 0, x: 24 }}
            animate={{ opacity: 1, x: 0 }}
            exit={{ opacity: 0, x: -24 }}
            transition={{ duration: 0.22, ease: "easeOut" }}
          >
            {step === "intro" ? (
              <OnboardingIntro onNext={() => setStep("account")} />
            ) : (
              <OnboardingAccountStep
                mode={mode}
                setMode={setMode}
                email={email}
                setEmail={setEmail}
                password={password}
                setPassword={setPassword}
                working={working}
                authError={authError}
                showConfirmEmail={showConfirmEmail}
                onSubmit={() => void submit()}
              />
            )}
          </motion.div>
        </AnimatePresence>
      </div>
    </div>
  );
}
