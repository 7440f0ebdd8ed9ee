// A loopback TCP relay in front of the cloud stand-in, so a test can take the cloud away (connections
// refused), stall it (connections open, nothing answered) and give it back.
import { connect, createServer, type Server as NetServer, type Socket } from "node:net";

export class Relay {
  private server: NetServer | null = null;
  private readonly sockets = new Set<Socket>();
  private stalled = false;
  port = 0;

  constructor(private readonly target: URL) {}

  async start(): Promise<void> {
    const server = createServer((incoming) => this.relay(incoming));
    await new Promise<void>((listening) => server.listen(this.port, "127.0.0.1", listening));
    this.port = (server.address() as { port: number }).port;
    this.server = server;
  }

  async stop(): Promise<void> {
    this.dropConnections();
    const server = this.server;
    this.server = null;
    await new Promise<void>((closed) => (server ? server.close(() => closed()) : closed()));
  }

  /** From now on nothing sent through the relay reaches the cloud, and nothing comes back. */
  stall(): void {
    this.stalled = true;
  }

  /** Ends the stall; connections that held stalled requests are closed, as a gateway would. */
  unstall(): void {
    this.stalled = false;
    this.dropConnections();
  }

  get url(): string {
    return `http://127.0.0.1:${this.port}`;
  }

  private relay(incoming: Socket): void {
    const outgoing = connect(Number(this.target.port), this.target.hostname);
    for (const socket of [incoming, outgoing]) {
      this.sockets.add(socket);
      socket.on("close", () => this.sockets.delete(socket));
      socket.on("error", () => socket.destroy());
    }
    incoming.on("data", (chunk) => {
      if (!this.stalled) outgoing.write(chunk);
    });
    outgoing.on("data", (chunk) => {
      if (!this.stalled) incoming.write(chunk);
    });
    incoming.on("end", () => outgoing.end());
    outgoing.on("end", () => incoming.end());
  }

  private dropConnections(): void {
    for (const socket of this.sockets) socket.destroy();
    this.sockets.clear();
  }
}
