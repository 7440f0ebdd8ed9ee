// The cloud data layer: the client, the session and every table operation.
export { cloudClient } from "./client";
export { cloudSignOut, getCloudSession, NOT_AUTHENTICATED, onCloudAuthChange } from "./session";
export type { CloudAuthEvent, CloudAuthSubscription, CloudSession } from "./session";
export { deleteServer, fetchServers, upsertServer } from "./servers";
export { fetchGroups, upsertGroup } from "./groups";
export { DEVICE_ID_KEY, deleteDevice, fetchDevices, registerDevice } from "./devices";
export { fetchUserSettings, upsertUserSettings } from "./user-settings";
export type { UserSettings } from "./user-settings";
export { INVENTORY_CHANNEL, subscribeInventoryChanges } from "./realtime";
