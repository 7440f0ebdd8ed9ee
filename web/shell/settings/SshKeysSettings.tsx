import { Download, KeyRound, Plus, Trash2 } from "lucide-react";
import { ACCENT_BUTTON, NEUTRAL_BUTTON } from "./buttonLooks";
import { SECTION_PREFERENCES, type SshKeyEntry } from "./settingsKeys";
import { SettingsCard } from "./SettingsCard";
import { usePreference } from "./usePreference";

/** The local date text of an entry's creation moment (a date text or epoch milliseconds). */
export function createdText(created: unknown): string {
  const date = new Date(created as string | number);
  return Number.isNaN(date.getTime()) ? String(created ?? "") : date.toLocaleDateString();
}

/** A stored list of another shape (hand-edited, older format) shows as no keys instead of breaking the page. */
function entriesOf(stored: unknown): SshKeyEntry[] {
  return Array.isArray(stored) ? stored.filter((entry): entry is SshKeyEntry => typeof entry === "object" && entry !== null) : [];
}

/** The stored list without any entry of that id; everything else stays as stored. */
function withoutKey(stored: unknown, id: string): unknown[] {
  return Array.isArray(stored) ? stored.filter((entry: Partial<SshKeyEntry> | null) => entry?.id !== id) : [];
}

function NoKeys() {
  return (
    <div className="card flex flex-col items-center py-12">
      <KeyRound size={28} className="mb-2 text-muted" aria-hidden="true" />
      <span className="font-mono text-[11px] text-white">No SSH keys</span>
      <span className="mt-1 font-mono text-[10px] text-muted">Generate or import a key to get started.</span>
    </div>
  );
}

function KeyTable({ entries, onDelete }: { entries: SshKeyEntry[]; onDelete(id: string): void }) {
  return (
    <div className="card !p-0 overflow-hidden">
      <table className="w-full font-mono text-[11px]">
        <thead>
          <tr className="border-b border-border bg-card text-left text-[10px] tracking-wider text-muted uppercase">
            <th className="px-3 py-2 font-normal">Name</th>
            <th className="px-3 py-2 font-normal">Type</th>
            <th className="px-3 py-2 font-normal">Fingerprint</th>
            <th className="px-3 py-2 font-normal">Created</th>
            <th className="w-8" />
          </tr>
        </thead>
        <tbody>
          {entries.map((entry, index) => (
            <tr key={`${String(entry.id)}-${index}`} className="border-t border-border/50">
              <td className="px-3 py-2 text-white">{String(entry.name ?? "")}</td>
              <td className="px-3 py-2 text-muted">{String(entry.keyType ?? "")}</td>
              <td className="px-3 py-2 break-all text-muted">{String(entry.fingerprint ?? "")}</td>
              <td className="px-3 py-2 text-muted">{createdText(entry.created)}</td>
              <td className="px-2 py-2">
                <button
                  type="button"
                  title="Delete"
                  aria-label={`Delete ${String(entry.name ?? "")}`}
                  onClick={() => onDelete(entry.id)}
                  className="text-muted hover:text-red"
                >
                  <Trash2 size={12} aria-hidden="true" />
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

/** The list of SSH keys; nothing adds entries yet, so it only lists and deletes them. */
export function SshKeysSettings() {
  const [stored, setStored] = usePreference<unknown>(SECTION_PREFERENCES.sshKeys);
  const entries = entriesOf(stored);
  return (
    <SettingsCard title="SSH Keys" glyph={KeyRound}>
      <div>
        <div className="mb-3 flex gap-2">
          <button
            type="button"
            className={ACCENT_BUTTON}
            onClick={() => window.alert("Key generation will be wired to KeychainService in a future update.")}
          >
            <Plus size={12} aria-hidden="true" />
            Generate
          </button>
          <button
            type="button"
            className={NEUTRAL_BUTTON}
            onClick={() => window.alert("Key import will be wired to KeychainService in a future update.")}
          >
            <Download size={12} aria-hidden="true" />
            Import
          </button>
        </div>
        {entries.length === 0 ? <NoKeys /> : <KeyTable entries={entries} onDelete={(id) => setStored(withoutKey(stored, id))} />}
      </div>
    </SettingsCard>
  );
}
