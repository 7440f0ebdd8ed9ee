import { useState } from "react";
import { useNavigate } from "react-router";
import { Copy, Plus, Send, Terminal } from "lucide-react";
import { useAppStore } from "../../shell/store";
import { CategoryBadge } from "./CategoryBadge";
import { ALL_CATEGORIES, COMMAND_CATALOGUE, commandCategories, filterCommands } from "./commandCatalogue";

const CATEGORIES = commandCategories(COMMAND_CATALOGUE);

/** The screen at /commands: ready-made shell commands to copy or take to the active server's terminal. */
export function CommandLibrary() {
  const navigate = useNavigate();
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState(ALL_CATEGORIES);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const activeServer = useAppStore((state) => state.servers.find((s) => s.id === state.activeServerId));

  const shown = filterCommands(COMMAND_CATALOGUE, category, search);
  const selected = COMMAND_CATALOGUE.find((entry) => entry.id === selectedId);

  const copy = () => {
    if (!selected) return;
    // Nothing to tell the user either way: the command stays on screen to select by hand.
    navigator.clipboard?.writeText(selected.command).catch(() => {});
  };

  return (
    <div className="flex min-h-0 flex-1">
      <div className="flex w-[260px] shrink-0 flex-col border-r border-border bg-[var(--bg)]">
        <div className="px-2.5 pb-1.5 pt-2.5">
          <input
            className="form-input w-full text-[11px]"
            placeholder="Search commands…"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
        </div>
        <div role="group" aria-label="Categories" className="flex gap-1 overflow-x-auto border-b border-border px-2.5 py-2">
          {CATEGORIES.map((name) => (
            <button
              key={name}
              type="button"
              aria-pressed={name === category}
              onClick={() => setCategory(name)}
              className={`whitespace-nowrap rounded-full border font-mono text-[10px] ${
                name === category ? "border-green bg-green text-[var(--bg)]" : "border-border bg-card text-muted"
              }`}
              style={{ padding: "5px 10px" }}
            >
              {name}
            </button>
          ))}
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto py-1.5">
          <h2 className="font-mono text-[9px] uppercase tracking-[1px] text-faint" style={{ padding: "6px 14px 4px" }}>
            {category === ALL_CATEGORIES ? "All Commands" : category}
          </h2>
          {shown.length === 0 ? (
            <p className="font-mono text-[10px] text-faint" style={{ padding: "12px 14px" }}>
              No commands found
            </p>
          ) : (
            <ul aria-label="Commands">
              {shown.map((entry) => {
                const isSelected = entry.id === selectedId;
                return (
                  <li key={entry.id}>
                    <button
                      type="button"
                      aria-pressed={isSelected}
                      onClick={() => setSelectedId(entry.id)}
                      className={`block w-full border-l-2 text-left ${
                        isSelected ? "border-green bg-[rgba(0,255,65,0.08)]" : "border-transparent hover:bg-card"
                      }`}
                      style={{ padding: "6px 14px" }}
                    >
                      <span className="flex items-center gap-1.5">
                        <span className="truncate font-mono text-[12px] font-bold text-[var(--text)]">{entry.title}</span>
                        <CategoryBadge category={entry.category} />
                      </span>
                      <span className="mt-0.5 block truncate font-mono text-[10px] text-green/50">{entry.command}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
        <div className="flex items-center justify-between border-t border-border bg-card" style={{ padding: "8px 14px" }}>
          <button type="button" className="flex items-center gap-1 bg-transparent font-mono text-[11px] text-green">
            <Plus size={11} aria-hidden="true" /> New Command
          </button>
          <span data-testid="command-count" className="font-mono text-[10px] text-faint">
            {shown.length}
          </span>
        </div>
      </div>

      <div className="flex min-w-0 flex-1 flex-col">
        {selected ? (
          <div className="flex min-h-0 flex-1 flex-col gap-5 overflow-y-auto p-5">
            <div>
              <div className="flex items-center gap-2.5">
                <h1 className="font-display text-[20px] font-bold text-[var(--text)]">{selected.title}</h1>
                <CategoryBadge category={selected.category} />
              </div>
              <p className="mt-2 font-mono text-[12px] text-muted">{selected.description}</p>
            </div>
            <div className="h-px bg-border" />
            <div>
              <div className="flex items-center justify-between">
                <span className="font-mono text-[9px] uppercase tracking-[1px] text-faint">Command</span>
                <button type="button" onClick={copy} className="flex items-center gap-1 bg-transparent font-mono text-[10px] text-muted">
                  <Copy size={10} aria-hidden="true" /> Copy
                </button>
              </div>
              <pre
                data-testid="command-box"
                className="mt-1.5 whitespace-pre-wrap break-all rounded-lg border border-[var(--border-green)] bg-black p-3 font-mono text-[13px] text-green"
              >
                {selected.command}
              </pre>
            </div>
            <div className="h-px bg-border" />
            <div>
              <span className="font-mono text-[9px] uppercase tracking-[1px] text-faint">Target</span>
              <div className="mt-2">
                {activeServer ? (
                  <div className="flex items-center gap-2 rounded-md bg-card p-2">
                    <span className="h-1.5 w-1.5 rounded-full bg-green" />
                    <span className="font-mono text-[11px] text-[var(--text)]">{activeServer.name}</span>
                    <span className="font-mono text-[10px] text-faint">{activeServer.host}</span>
                  </div>
                ) : (
                  <p className="font-mono text-[11px] text-faint">No active server — select one from the sidebar first</p>
                )}
              </div>
            </div>
            <button
              type="button"
              disabled={!activeServer}
              onClick={() => activeServer && navigate(`/terminal/${activeServer.id}`)}
              className="flex items-center justify-center gap-1.5 rounded-[10px] border-none bg-green p-3 font-mono text-[13px] font-bold text-[var(--bg)] disabled:cursor-default disabled:bg-card disabled:text-faint"
            >
              <Send size={13} aria-hidden="true" /> Send to Terminal
            </button>
          </div>
        ) : (
          <div className="flex flex-1 flex-col items-center justify-center gap-3">
            <Terminal size={32} color="var(--text-faint)" aria-hidden="true" />
            <p className="font-mono text-[13px] text-muted">Select a command</p>
          </div>
        )}
      </div>
    </div>
  );
}
