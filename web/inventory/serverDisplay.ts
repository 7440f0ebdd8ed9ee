// How a server shows in lists: its screen, environment badge, status dot colour.
import type { Environment, Server } from "./records";

export function serverRoute(server: Pick<Server, "id" | "connectionType">): string {
  if (server.connectionType === "vnc") return `/vnc/${server.id}`;
  if (server.connectionType === "rdp") return `/rdp/${server.id}`;
  return `/terminal/${server.id}`;
}

export const ENVIRONMENT_BADGES: Record<Environment, { text: string; colour: string }> = {
  production: { text: "PROD", colour: "var(--red)" },
  staging: { text: "STAGE", colour: "var(--amber)" },
  development: { text: "DEV", colour: "var(--blue)" },
  other: { text: "OTHER", colour: "var(--text-faint)" },
};

export function statusColour(status: string): string {
  if (status === "online") return "var(--green)";
  if (status === "warning") return "var(--amber)";
  return "var(--text-faint)";
}
