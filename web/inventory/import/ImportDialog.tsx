// The import dialog: pick a source and a file, preview what it holds, add the chosen servers.
import { useRef, useState } from "react";
import { CheckCircle2, Download, X } from "lucide-react";
import { applyImport } from "./applyImport";
import { ImportFormatError, NO_SERVERS_FOUND, type ImportResult } from "./importResult";
import { IMPORT_SOURCES, type ImportSource } from "./importSources";
import { ImportPreview } from "./ImportPreview";
import { ImportSourcePicker } from "./ImportSourcePicker";
import { parseImportFile } from "./parseImportFile";

export interface ImportDialogProps {
  isOpen: boolean;
  onClose: () => void;
}

interface DialogState {
  source: ImportSource;
  result: ImportResult | null;
  selected: ReadonlySet<string>;
  error: string | null;
  importing: boolean;
  imported: { count: number; notInCloud: number } | null;
}

const initialState = (): DialogState => ({
  source: IMPORT_SOURCES[0]!,
  result: null,
  selected: new Set(),
  error: null,
  importing: false,
  imported: null,
});

function errorText(error: unknown): string {
  if (error instanceof ImportFormatError) return error.message;
  return `Failed to parse file: ${error instanceof Error ? error.message : String(error)}`;
}

export function ImportDialog({ isOpen, onClose }: ImportDialogProps) {
  const [state, setState] = useState<DialogState>(initialState);
  const picker = useRef<HTMLInputElement>(null);
  // Answers of a parse or an import started before the dialog was reset are not shown.
  const generation = useRef(0);

  const reset = () => {
    generation.current++;
    setState(initialState());
  };
  const close = () => {
    reset();
    onClose();
  };

  if (!isOpen) return null;
  const update = (changes: Partial<DialogState>) => setState((current) => ({ ...current, ...changes }));

  const onFile = async (file: File | undefined) => {
    if (picker.current) picker.current.value = "";
    if (!file) return;
    const source = state.source;
    const ticket = generation.current;
    update({ error: null });
    try {
      const result = await parseImportFile(source.id, file);
      if (ticket !== generation.current) return;
      if (result.servers.length === 0) update({ error: NO_SERVERS_FOUND });
      else update({ result, selected: new Set(result.servers.map((server) => server.id)) });
    } catch (error) {
      if (ticket === generation.current) update({ error: errorText(error) });
    }
  };

  const runImport = async () => {
    const { result, selected } = state;
    if (!result) return;
    const ticket = generation.current;
    update({ importing: true });
    const outcome = await applyImport(result.servers.filter((server) => selected.has(server.id)));
    if (ticket === generation.current) update({ importing: false, imported: { count: outcome.imported, notInCloud: outcome.notInCloud } });
  };

  const { source, result, selected, importing, imported } = state;
  const selectedCount = result ? result.servers.filter((server) => selected.has(server.id)).length : 0;

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/60 backdrop-blur-[4px]" onClick={close} data-testid="import-backdrop">
      <div
        role="dialog"
        aria-modal="true"
        aria-label="Import Servers"
        className="flex max-h-[85vh] w-[620px] max-w-full flex-col rounded-lg border border-border bg-panel shadow-2xl"
        onClick={(event) => event.stopPropagation()}
      >
        <header className="flex items-center justify-between border-b border-border px-5 py-4">
          <div className="flex items-center gap-2.5">
            <Download size={16} className="text-green" aria-hidden="true" />
            <div>
              <h2 className="font-display text-sm font-semibold text-[var(--text)]">Import Servers</h2>
              <p className="font-mono text-[10px] text-muted">Import SSH connections from other apps</p>
            </div>
          </div>
          <div className="flex items-center gap-3">
            {imported && (
              <span className="flex items-center gap-1.5 font-mono text-[11px] text-green" data-testid="import-count">
                <CheckCircle2 size={13} aria-hidden="true" />
                {imported.count} imported
              </span>
            )}
            <button type="button" aria-label="Close" className="text-muted hover:text-[var(--text)]" onClick={close}>
              <X size={16} />
            </button>
          </div>
        </header>

        <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">
          {result ? (
            <ImportPreview
              result={result}
              selected={selected}
              onToggle={(id) =>
                setState((current) => {
                  const next = new Set(current.selected);
                  if (next.has(id)) next.delete(id);
                  else next.add(id);
                  return { ...current, selected: next };
                })
              }
              onSelectAll={(all) => update({ selected: all ? new Set(result.servers.map((server) => server.id)) : new Set() })}
            />
          ) : (
            <ImportSourcePicker
              source={source}
              error={state.error}
              onPickSource={(picked) => update({ source: picked })}
              onChooseFile={() => picker.current?.click()}
            />
          )}
          {imported && imported.notInCloud > 0 && (
            <p role="alert" className="mt-3 font-mono text-[10px] text-amber">
              {imported.notInCloud} of them did not reach the cloud yet; they are kept here and sent again at the next sync.
            </p>
          )}
        </div>

        <footer className="flex items-center justify-between gap-2 border-t border-border px-5 py-3">
          {result ? (
            <>
              <button type="button" className="rounded border border-border px-3 py-1.5 font-mono text-xs text-muted hover:text-[var(--text)]" onClick={reset}>
                Back
              </button>
              <span className="font-mono text-[10px] text-muted">
                {selectedCount} of {result.servers.length} selected
              </span>
              <button
                type="button"
                disabled={importing || (!imported && selectedCount === 0)}
                className="rounded bg-green px-4 py-1.5 font-mono text-xs font-bold text-black disabled:opacity-50"
                onClick={() => (imported ? close() : void runImport())}
              >
                {importing ? "Importing…" : imported ? "Done" : `Import ${selectedCount}`}
              </button>
            </>
          ) : (
            <>
              <span className="font-mono text-[10px] text-muted">{source.fileLabel}</span>
              <button
                type="button"
                className="rounded border border-green px-3 py-1.5 font-mono text-xs text-green hover:bg-[var(--green-dim)]"
                onClick={() => picker.current?.click()}
              >
                Choose File…
              </button>
            </>
          )}
        </footer>
        <input
          ref={picker}
          type="file"
          accept={source.accept}
          className="hidden"
          data-testid="import-file"
          onChange={(event) => void onFile(event.target.files?.[0])}
        />
      </div>
    </div>
  );
}
