// Choices offered by the server editor, in the order the editor shows them.
import type { ConnectionType, Environment } from "./records";

export interface EnvironmentOption {
  value: Environment;
  label: string;
  colour: string;
}

export interface ConnectionTypeOption {
  value: ConnectionType;
  label: string;
  port: number;
}

export const ENVIRONMENT_OPTIONS: readonly EnvironmentOption[] = [
  { value: "production", label: "Production", colour: "var(--red)" },
  { value: "staging", label: "Staging", colour: "var(--amber)" },
  { value: "development", label: "Development", colour: "var(--blue)" },
  { value: "other", label: "Other", colour: "var(--text-muted)" },
];

export const CONNECTION_TYPE_OPTIONS: readonly ConnectionTypeOption[] = [
  { value: "ssh", label: "SSH", port: 22 },
  { value: "vnc", label: "VNC", port: 5900 },
  { value: "rdp", label: "RDP", port: 3389 },
];

/** Colour given to a server whose environment matches no option. */
export const FALLBACK_SERVER_COLOUR = "#00FF41";

export const DEFAULT_SSH_PORT = 22;
