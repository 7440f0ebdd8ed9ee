import { ServerOff } from "lucide-react";
import { useAppStore } from "./store";

/** Shown by screens whose route names a server or session that does not exist. */
export function ServerNotFound({ navigate }: { navigate: (to: string) => void }) {
  const hasServers = useAppStore((state) => state.servers.length > 0);
  const title = hasServers ? "Server not here" : "No servers yet";
  const text = hasServers ? "This server may have been deleted or never existed." : "Add a server to start a session.";
  const action = hasServers ? "Back to Servers" : "Add a server";

  return (
    <div className="flex flex-1 items-center justify-center">
      <div className="flex max-w-[320px] flex-col items-center gap-3 text-center">
        <ServerOff size={32} color="var(--text-faint)" aria-hidden="true" />
        <h2 className="font-mono text-[12px] text-muted">{title}</h2>
        <p className="font-mono text-[10px] text-faint">{text}</p>
        <button
          type="button"
          className="rounded-md border border-[var(--border-green)] bg-[var(--green-dim)] px-3 py-1.5 font-mono text-[10px] text-green"
          onClick={() => navigate("/")}
        >
          {action}
        </button>
      </div>
    </div>
  );
}
