import type { Server } from "../inventory/records";

// The editor keeps the port a user typed in `port`; the protocol ports only come with cloud rows.
// The protocol's own field wins, then `port` for a server of that connection type, then the default.

export function rdpPortOf(server: Server): number {
  if (server.rdpPort != null && server.rdpPort > 0) return server.rdpPort;
  if (server.connectionType === "rdp" && server.port > 0) return server.port;
  return 3389;
}

export function vncPortOf(server: Server): number {
  if (server.vncPort != null && server.vncPort > 0) return server.vncPort;
  if (server.connectionType === "vnc" && server.port > 0) return server.port;
  return 5900;
}
