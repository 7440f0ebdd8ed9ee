import { create } from "zustand";
import type { Device, Server, ServerGroup } from "../inventory/records";
import type { Session, SessionStatus, SyncLogEntry, SyncStatus } from "./records";
import { applyTheme, loadThemeId, type ThemeId } from "./themes";
import { applyFont, loadFontId, type FontId } from "./fonts";

export const SYNC_LOG_LIMIT = 50;

export interface AppData {
  servers: Server[];
  groups: ServerGroup[];
  activeServerId: string | null;
  /** In opening order. */
  sessions: Session[];
  activeSessionId: string | null;
  activeView: string;
  sidebarSearch: string;
  inspectorOpen: boolean;
  aiAssistantOpen: boolean;
  sidebarOpen: boolean;
  userEmail: string | null;
  userId: string | null;
  isAuthenticated: boolean;
  syncStatus: SyncStatus;
  lastSyncDate: Date | null;
  syncedCommandCount: number;
  syncedKeyCount: number;
  syncedSessionCount: number;
  /** Newest first, at most SYNC_LOG_LIMIT entries. */
  syncLog: SyncLogEntry[];
  connectedDevices: Device[];
  themeID: ThemeId;
  fontID: FontId;
}

export interface AppActions {
  setServers(servers: Server[]): void;
  addServer(server: Server): void;
  updateServer(server: Server): void;
  removeServer(id: string): void;
  setGroups(groups: ServerGroup[]): void;
  setActiveServer(id: string | null): void;
  addSession(session: Session): void;
  removeSession(id: string): void;
  updateSessionStatus(id: string, status: SessionStatus, error?: string): void;
  setActiveSession(id: string | null): void;
  setActiveView(view: string): void;
  setSidebarSearch(search: string): void;
  toggleInspector(): void;
  toggleAIAssistant(): void;
  toggleSidebar(): void;
  setUserEmail(email: string | null): void;
  setUserId(id: string | null): void;
  setIsAuthenticated(authenticated: boolean): void;
  setSyncStatus(status: SyncStatus): void;
  setLastSyncDate(date: Date | null): void;
  appendSyncLog(action: string, detail?: string): void;
  setConnectedDevices(devices: Device[]): void;
  setThemeID(id: ThemeId): void;
  setFontID(id: FontId): void;
}

export type AppState = AppData & AppActions;

/** The values the store starts with; theme and font come from local storage. */
export function initialAppData(): AppData {
  return {
    servers: [],
    groups: [],
    activeServerId: null,
    sessions: [],
    activeSessionId: null,
    activeView: "servers",
    sidebarSearch: "",
    inspectorOpen: false,
    aiAssistantOpen: false,
    sidebarOpen: true,
    userEmail: null,
    userId: null,
    isAuthenticated: false,
    syncStatus: "idle",
    lastSyncDate: null,
    syncedCommandCount: 0,
    syncedKeyCount: 0,
    syncedSessionCount: 0,
    syncLog: [],
    connectedDevices: [],
    themeID: loadThemeId(),
    fontID: loadFontId(),
  };
}

function withStatus(session: Session, status: SessionStatus, error?: string): Session {
  const { error: _previous, ...rest } = session;
  return status === "error" && error !== undefined ? { ...rest, status, error } : { ...rest, status };
}

/**
 * The one in-memory store of the front end. Components follow it through `useAppStore(selector)`;
 * code outside components reads `useAppStore.getState()` at the moment it needs a value.
 * Every action derives its result from the state current when it runs and builds new lists,
 * so results that arrive together do not undo each other.
 */
export const useAppStore = create<AppState>()((set) => ({
  ...initialAppData(),

  setServers: (servers) => set({ servers }),
  addServer: (server) => set((state) => ({ servers: [...state.servers, server] })),
  updateServer: (server) =>
    set((state) =>
      state.servers.some((s) => s.id === server.id)
        ? { servers: state.servers.map((s) => (s.id === server.id ? server : s)) }
        : state,
    ),
  removeServer: (id) => set((state) => ({ servers: state.servers.filter((s) => s.id !== id) })),
  setGroups: (groups) => set({ groups }),
  setActiveServer: (activeServerId) => set({ activeServerId }),

  addSession: (session) => set((state) => ({ sessions: [...state.sessions, session] })),
  removeSession: (id) =>
    set((state) => {
      const sessions = state.sessions.filter((s) => s.id !== id);
      const activeSessionId = state.activeSessionId === id ? (sessions[0]?.id ?? null) : state.activeSessionId;
      return { sessions, activeSessionId };
    }),
  updateSessionStatus: (id, status, error) =>
    set((state) =>
      state.sessions.some((s) => s.id === id)
        ? { sessions: state.sessions.map((s) => (s.id === id ? withStatus(s, status, error) : s)) }
        : state,
    ),
  setActiveSession: (activeSessionId) => set({ activeSessionId }),

  setActiveView: (activeView) => set({ activeView }),
  setSidebarSearch: (sidebarSearch) => set({ sidebarSearch }),
  toggleInspector: () => set((state) => ({ inspectorOpen: !state.inspectorOpen })),
  toggleAIAssistant: () => set((state) => ({ aiAssistantOpen: !state.aiAssistantOpen })),
  toggleSidebar: () => set((state) => ({ sidebarOpen: !state.sidebarOpen })),

  setUserEmail: (userEmail) => set({ userEmail }),
  setUserId: (userId) => set({ userId }),
  setIsAuthenticated: (isAuthenticated) => set({ isAuthenticated }),
  setSyncStatus: (syncStatus) => set({ syncStatus }),
  setLastSyncDate: (lastSyncDate) => set({ lastSyncDate }),
  appendSyncLog: (action, detail) =>
    set((state) => {
      const entry: SyncLogEntry = { id: crypto.randomUUID(), timestamp: new Date(), action };
      if (detail !== undefined) entry.detail = detail;
      return { syncLog: [entry, ...state.syncLog].slice(0, SYNC_LOG_LIMIT) };
    }),
  setConnectedDevices: (connectedDevices) => set({ connectedDevices }),

  setThemeID: (id) => {
    applyTheme(id);
    set({ themeID: id });
  },
  setFontID: (id) => {
    applyFont(id);
    set({ fontID: id });
  },
}));
