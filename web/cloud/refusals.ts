// Records whose last change the cloud refused for its content, for the screens to mark. The change
// stays on screen and pending until the user saves the record again.
import { create } from "zustand";
import type { Refusal } from "./pendingWrites";

export const useCloudRefusals = create<{ refusals: Refusal[] }>()(() => ({ refusals: [] }));

export function setCloudRefusals(refusals: Refusal[]): void {
  useCloudRefusals.setState({ refusals });
}

/** The cloud's reason for refusing the record's last change, or null. */
export function refusalOf(refusals: readonly Refusal[], kind: Refusal["kind"], id: string): string | null {
  return refusals.find((refusal) => refusal.kind === kind && refusal.id === id)?.reason ?? null;
}
