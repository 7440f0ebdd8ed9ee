import type { ComponentType } from "react";
import { RdpViewer } from "../remote/RdpViewer";
import { VncLauncher } from "../remote/VncLauncher";
import { TerminalPage } from "../ssh/TerminalPage";
import { SftpBrowser } from "../ssh/sftp/SftpBrowser";
import { ServerDashboard } from "../ssh/stats/ServerDashboard";
import { CommandLibrary } from "../ssh/commands/CommandLibrary";
import { CloudPage } from "../cloud/page/CloudPage";
import { FleetOverview } from "../inventory/fleet/FleetOverview";
import { SettingsPage } from "./settings/SettingsPage";

export interface AppRoute {
  /** A router path pattern, e.g. "/terminal/:id". */
  path: string;
  screen: ComponentType;
}

/**
 * The screens of the window, each wrapped in PageTransition by App. Any other path is replaced by "/".
 * A screen joins this table when it is built.
 */
export const APP_ROUTES: readonly AppRoute[] = [
  { path: "/", screen: FleetOverview },
  { path: "/terminal/:id", screen: TerminalPage },
  { path: "/cloud", screen: CloudPage },
  { path: "/vnc/:id", screen: VncLauncher },
  { path: "/rdp/:id", screen: RdpViewer },
  { path: "/files/:id", screen: SftpBrowser },
  { path: "/dashboard/:id", screen: ServerDashboard },
  { path: "/commands", screen: CommandLibrary },
  { path: "/settings", screen: SettingsPage },
];
