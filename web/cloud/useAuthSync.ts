import { useEffect } from "react";
import { startAuthSync, type AuthSyncDeps } from "./authSync";
import { cloudClient } from "./client";
import { pendingWrites } from "./cloudWrites";
import { cancelSyncs, fullSync } from "./fullSync";
import { subscribeInventoryChanges } from "./realtime";
import { getCloudSession, onCloudAuthChange } from "./session";

export const cloudAuthSyncDeps: AuthSyncDeps = {
  getSession: getCloudSession,
  onAuthChange: onCloudAuthChange,
  subscribeChanges: (onChange) => {
    const channel = subscribeInventoryChanges(onChange);
    return () => void cloudClient.removeChannel(channel);
  },
  fullSync,
  attachAccount: (userId) => pendingWrites.attach(userId),
  forgetAccount: (discardStored) => {
    cancelSyncs();
    pendingWrites.detach(discardStored);
  },
};

/** Keeps the store's account state and inventory in step with the cloud while the root is mounted. */
export function useAuthSync(): void {
  useEffect(() => startAuthSync(cloudAuthSyncDeps), []);
}
