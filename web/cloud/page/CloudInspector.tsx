import type { ReactNode } from "react";
import { useAppStore } from "../../shell/store";
import { buildSecurityFacts } from "../securityFacts";

const STATUS_DOTS: Record<string, string> = { online: "bg-vintral-green", warning: "bg-vintral-amber" };
const ENVIRONMENT_COLOURS: Record<string, string> = {
  production: "text-vintral-red",
  staging: "text-vintral-amber",
  development: "text-vintral-blue",
};

/** The environment's short tag in the inspector: its first four letters, "OTHE" for none. */
export function environmentTag(environment: string | undefined): string {
  return (environment || "other").slice(0, 4).toUpperCase();
}

function Section({ title, children, first = false }: { title: string; children: ReactNode; first?: boolean }) {
  return (
    <section className={first ? "" : "border-t border-vintral-border/50 pt-5"}>
      <h3 className="mb-2 text-[9px] tracking-[1.2px] text-vintral-faint uppercase">{title}</h3>
      {children}
    </section>
  );
}

function Fact({ label, value }: { label: string; value: ReactNode }) {
  return (
    <div className="flex justify-between gap-2 py-0.5 text-[9px]">
      <span className="text-vintral-faint">{label}</span>
      <span className="text-right text-vintral-muted">{value}</span>
    </div>
  );
}

function timeOfDay(date: Date): string {
  return date.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
}

export function CloudInspector() {
  const servers = useAppStore((state) => state.servers);
  const keyCount = useAppStore((state) => state.syncedKeyCount);
  const syncLog = useAppStore((state) => state.syncLog);
  const facts = buildSecurityFacts();

  return (
    <aside
      className="flex w-[240px] shrink-0 flex-col gap-5 overflow-y-auto border-l border-vintral-border bg-vintral-bg-card p-4 font-mono"
      data-testid="cloud-inspector"
    >
      <Section title="Fleet" first>
        {servers.length === 0 ? (
          <div className="text-[10px] text-vintral-faint">No servers</div>
        ) : (
          servers.map((server) => (
            <div key={server.id} className="flex items-center gap-2 py-0.5" data-testid="fleet-row">
              <span className={`h-1.5 w-1.5 shrink-0 rounded-full ${STATUS_DOTS[server.status ?? ""] ?? "bg-muted"}`} />
              <span className="min-w-0 flex-1 truncate text-[10px] text-vintral-muted">{server.name}</span>
              <span
                className={`text-[7px] tracking-widest ${ENVIRONMENT_COLOURS[server.environment ?? "other"] ?? "text-vintral-muted"}`}
              >
                {environmentTag(server.environment)}
              </span>
            </div>
          ))
        )}
      </Section>
      <Section title="Security">
        <Fact label="Encryption" value={facts.encryption} />
        <Fact label="Keys stored" value={keyCount} />
        <Fact label="Vault" value={facts.vault} />
        <Fact label="Transport" value={facts.transport} />
      </Section>
      <Section title="Sync Log">
        {syncLog.length === 0 ? (
          <div className="text-[9px] text-vintral-faint">No recent activity</div>
        ) : (
          syncLog.slice(0, 5).map((entry) => (
            <div key={entry.id} className="py-0.5">
              <div className="text-[9px] text-vintral-muted">{entry.action}</div>
              <div className="text-[8px] text-vintral-faint">{timeOfDay(entry.timestamp)}</div>
            </div>
          ))
        )}
      </Section>
    </aside>
  );
}
