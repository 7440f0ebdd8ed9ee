import { useEffect } from "react";
import { seedSampleData } from "../inventory/sampleData";
import { useAppStore } from "../shell/store";
import { useAuthResolution, type AuthResolution } from "./authResolution";

/**
 * Once per start: fills an empty store with the sample inventory when the user is known to be
 * signed out. Waiting for the session check keeps it from showing to a signed-in user.
 */
export function useDemoSeed(): void {
  useEffect(() => {
    let decided = false;
    const decide = (resolution: AuthResolution) => {
      if (decided || resolution === "unknown") return;
      decided = true;
      unsubscribe();
      const { servers, isAuthenticated } = useAppStore.getState();
      if (resolution === "signed-out" && servers.length === 0 && !isAuthenticated) seedSampleData();
    };
    const unsubscribe = useAuthResolution.subscribe((state) => decide(state.resolution));
    decide(useAuthResolution.getState().resolution);
    return () => {
      decided = true;
      unsubscribe();
    };
  }, []);
}
