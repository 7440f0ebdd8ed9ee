import { useEffect, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { Clock, WifiOff, Zap, ZapOff } from "lucide-react";
import { ServerNotFound } from "../../shell/ServerNotFound";
import { useAppStore } from "../../shell/store";
import { pickServerSession } from "../serverSession";
import { closeSession, openSession } from "../sshSessions";
import { CpuCard, DiskCard, MemoryCard, NetworkCard, ProcessesCard, ServicesCard, type CpuPoint } from "./DashboardCards";
import { uptimeText } from "./uptimeText";
import { useServerStats } from "./useServerStats";

const DASHBOARD_POLL_MS = 2000;
const CPU_HISTORY_POINTS = 60;

function logFailure(error: unknown): void {
  console.error("Failed to change the SSH session:", error);
}

/** The screen at /dashboard/:id (a server id): live figures of the server's SSH session. */
export function ServerDashboard() {
  const { id = "" } = useParams();
  // Another server's dashboard starts with an empty history rather than continuing this one's.
  return <Dashboard key={id} id={id} />;
}

function Dashboard({ id }: { id: string }) {
  const navigate = useNavigate();
  const server = useAppStore((state) => state.servers.find((s) => s.id === id));
  const session = useAppStore((state) => pickServerSession(state.sessions, id));
  const { stats } = useServerStats(session?.id ?? null, DASHBOARD_POLL_MS);
  const [cpuHistory, setCpuHistory] = useState<CpuPoint[]>([]);
  const [lastUpdate, setLastUpdate] = useState<Date | null>(null);

  useEffect(() => {
    if (!stats) return;
    const now = Date.now();
    setCpuHistory((history) => [...history.slice(-(CPU_HISTORY_POINTS - 1)), { t: now, v: stats.cpu_percent ?? 0 }]);
    setLastUpdate(new Date(now));
  }, [stats]);

  const serverListed = server !== undefined;
  useEffect(() => {
    const state = useAppStore.getState();
    const listed = state.servers.find((s) => s.id === id);
    if (!listed || pickServerSession(state.sessions, id)) return;
    openSession(listed, undefined, { reuseExisting: true }).catch(logFailure);
  }, [id, serverListed]);

  if (!server) return <ServerNotFound navigate={navigate} />;

  const connected = session?.status === "connected";
  const connecting = session?.status === "connecting";
  const os = stats?.os || server.os;
  const uptime = uptimeText(stats?.uptime);

  const toggleConnection = () => {
    if (connecting) return;
    if (connected && session) closeSession(session.id).catch(logFailure);
    else openSession(server, undefined, { reuseExisting: true }).catch(logFailure);
  };

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <header data-testid="dashboard-header" className="flex h-10 shrink-0 items-center gap-3 border-b border-border px-4">
        <h1 className="text-[14px] font-bold text-[var(--text)]">{server.name}</h1>
        {os && <span className="text-[11px] text-muted">{os}</span>}
        <span className="flex-1" />
        {uptime && (
          <span
            data-testid="uptime-pill"
            className="flex items-center gap-1 rounded-full bg-[var(--green-dim)] text-[10px] text-green"
            style={{ padding: "3px 8px" }}
          >
            <Clock size={10} aria-hidden="true" />
            {uptime}
          </span>
        )}
        <button
          type="button"
          disabled={connecting}
          onClick={toggleConnection}
          className={`flex items-center gap-1 rounded-full border-none text-[10px] disabled:cursor-default ${
            connected ? "bg-[rgba(255,59,92,0.1)] text-red" : "bg-[var(--green-dim)] text-green"
          }`}
          style={{ padding: "4px 10px" }}
        >
          {connected ? <ZapOff size={10} aria-hidden="true" /> : <Zap size={10} aria-hidden="true" />}
          {connecting ? "Connecting…" : connected ? "Disconnect" : "Connect"}
        </button>
        {lastUpdate && (
          <span data-testid="last-update" className="text-[9px] text-faint">
            {lastUpdate.toLocaleTimeString()}
          </span>
        )}
        <button
          type="button"
          className="rounded border border-border bg-transparent px-2 py-1 text-[10px] text-muted"
          onClick={() => navigate(`/terminal/${server.id}`)}
        >
          Terminal
        </button>
      </header>

      {connected ? (
        <div className="min-h-0 flex-1 overflow-y-auto p-4">
          <div className="flex flex-col gap-3">
            <div className="grid gap-3" style={{ gridTemplateColumns: "minmax(380px, 2fr) minmax(220px, 1fr)" }}>
              <CpuCard stats={stats} history={cpuHistory} />
              <MemoryCard stats={stats} />
            </div>
            <div className="grid gap-3" style={{ gridTemplateColumns: "repeat(auto-fit, minmax(220px, 1fr))" }}>
              <DiskCard stats={stats} />
              <NetworkCard />
              <ServicesCard />
            </div>
            <ProcessesCard />
          </div>
        </div>
      ) : (
        <div className="flex flex-1 flex-col items-center justify-center gap-2">
          <WifiOff size={32} color="var(--text-faint)" aria-hidden="true" />
          <p className="font-display text-[16px] font-semibold text-muted">{connecting ? "Connecting…" : "Server Offline"}</p>
          <p className="text-[11px] text-faint">Connect to view live metrics</p>
        </div>
      )}
    </div>
  );
}
