// The per-machine preferences that only Settings reads, with their defaults.

export const GENERAL_PREFERENCES = {
  defaultPort: { key: "settings.defaultPort", initial: 22 },
  connectionTimeout: { key: "settings.connectionTimeout", initial: 30 },
  keepaliveInterval: { key: "settings.keepaliveInterval", initial: 30 },
  autoReconnect: { key: "settings.autoReconnect", initial: true },
  autoReconnectRetries: { key: "settings.autoReconnectRetries", initial: 3 },
  defaultUsername: { key: "settings.defaultUsername", initial: "" },
  launchAtLogin: { key: "settings.launchAtLogin", initial: false },
  showTrayIcon: { key: "settings.showTrayIcon", initial: true },
} as const;

export const SECTION_PREFERENCES = {
  sshKeys: { key: "settings.sshKeys", initial: [] as SshKeyEntry[] },
  aiContextLines: { key: "settings.aiContextLines", initial: 20 },
  aiAutoSuggest: { key: "settings.aiAutoSuggest", initial: false },
  syncFrequency: { key: "settings.syncFrequency", initial: "realtime" },
  conflictResolution: { key: "settings.conflictResolution", initial: "latest" },
  sharedVaultEnabled: { key: "settings.sharedVaultEnabled", initial: true },
  autoImportLanScan: { key: "settings.autoImportLanScan", initial: false },
  serviceAlerts: { key: "settings.serviceAlerts", initial: true },
  notificationStyle: { key: "settings.notificationStyle", initial: "banner" },
  dndStart: { key: "settings.dndStart", initial: 22 },
  dndEnd: { key: "settings.dndEnd", initial: 7 },
} as const;

/** The switch of one watched server. */
export function watchKey(serverId: string): string {
  return `settings.watch.${serverId}`;
}

/** Only removed: nothing in the application writes it. */
export const AI_HISTORY_KEY = "ai.history";

export interface SshKeyEntry {
  id: string;
  name: string;
  keyType: string;
  fingerprint: string;
  /** A date text or milliseconds since the Unix epoch. */
  created: string | number;
}
