// Whether this start already knows if a user is signed in. The cloud session is read
// asynchronously, so the store's `isAuthenticated` is false at first even for a signed-in user.
import { create } from "zustand";

export type AuthResolution = "unknown" | "signed-in" | "signed-out";

export const useAuthResolution = create<{ resolution: AuthResolution }>()(() => ({ resolution: "unknown" }));

export function setAuthResolution(resolution: AuthResolution): void {
  useAuthResolution.setState({ resolution });
}
