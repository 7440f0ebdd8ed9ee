import { useAppStore } from "./store";
import { useLocalStorage } from "./useLocalStorage";

export const ONBOARDING_KEY = "onboarding.completed";

/**
 * Whether the onboarding overlay shows: while nobody is signed in, or until the user has completed it
 * once on this machine. Signing out brings it back whatever the stored flag says.
 */
export function useOnboardingGate(): { visible: boolean; complete: () => void } {
  const isAuthenticated = useAppStore((state) => state.isAuthenticated);
  const [completed, setCompleted] = useLocalStorage<boolean>(ONBOARDING_KEY, false);
  return {
    visible: !isAuthenticated || !completed,
    complete: () => setCompleted(true),
  };
}
