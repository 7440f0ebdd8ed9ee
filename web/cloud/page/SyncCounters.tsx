import { Clock, Key, Server, Terminal, type LucideIcon } from "lucide-react";
import { useAppStore } from "../../shell/store";

function Tile({ label, value, Icon, colour }: { label: string; value: number; Icon: LucideIcon; colour: string }) {
  return (
    <div className="card flex flex-col items-center gap-1 py-4" data-testid={`counter-${label}`}>
      <Icon size={16} className={colour} />
      <div className="font-display text-[24px] font-bold text-white">{value}</div>
      <div className="text-[8px] tracking-widest text-vintral-faint uppercase">{label}</div>
    </div>
  );
}

export function SyncCounters() {
  const servers = useAppStore((state) => state.servers.length);
  const commands = useAppStore((state) => state.syncedCommandCount);
  const keys = useAppStore((state) => state.syncedKeyCount);
  const sessions = useAppStore((state) => state.syncedSessionCount);
  return (
    <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
      <Tile label="Servers" value={servers} Icon={Server} colour="text-vintral-green" />
      <Tile label="Commands" value={commands} Icon={Terminal} colour="text-vintral-blue" />
      <Tile label="SSH Keys" value={keys} Icon={Key} colour="text-vintral-amber" />
      <Tile label="Sessions" value={sessions} Icon={Clock} colour="text-vintral-muted" />
    </div>
  );
}
