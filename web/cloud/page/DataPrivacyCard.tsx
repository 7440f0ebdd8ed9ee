import { CircleAlert, Download, ShieldCheck, Trash2, Upload, type LucideIcon } from "lucide-react";
import { useState, type ReactNode } from "react";
import { failureText } from "../accountAuth";
import { clearLocalCache, deleteAccount, exportUserData } from "../accountActions";

export const DELETE_CONFIRMATION = "DELETE";

/** The delete button works only for the exact word, case and blanks included. */
export function deleteConfirmed(text: string): boolean {
  return text === DELETE_CONFIRMATION;
}

function ActionRow({ Icon, onClick, children }: { Icon: LucideIcon; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="flex items-center gap-2 rounded px-2 py-1.5 text-left text-[11px] text-vintral-muted hover:bg-vintral-bg-card hover:text-white"
    >
      <Icon size={12} />
      {children}
    </button>
  );
}

function DeleteDialog({ onClose }: { onClose: () => void }) {
  const [text, setText] = useState("");
  const [deleting, setDeleting] = useState(false);
  const confirmed = deleteConfirmed(text);

  const remove = async () => {
    setDeleting(true);
    try {
      await deleteAccount();
    } catch (error) {
      window.alert(`Delete failed: ${failureText(error, "unknown error")}`);
    } finally {
      setDeleting(false);
    }
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/70" role="dialog" aria-label="Delete Account">
      <div className="card w-full max-w-sm p-5 font-mono">
        <div className="font-display text-[16px] font-bold text-vintral-red">Delete Account</div>
        <p className="mt-2 text-[12px] text-vintral-muted">
          This permanently deletes your account and all synced data. Type{" "}
          <strong className="text-vintral-red">DELETE</strong> to confirm.
        </p>
        <input
          className="form-input mt-3"
          type="text"
          placeholder="DELETE"
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
        <div className="mt-4 flex justify-end gap-2">
          <button
            type="button"
            className="rounded px-3 py-1.5 text-[11px] text-vintral-muted hover:text-white"
            onClick={() => {
              setText("");
              onClose();
            }}
          >
            Cancel
          </button>
          <button
            type="button"
            disabled={!confirmed || deleting}
            onClick={() => void remove()}
            className="rounded bg-vintral-red px-3 py-1.5 text-[11px] font-bold text-white disabled:cursor-not-allowed disabled:opacity-50"
          >
            Delete Account
          </button>
        </div>
      </div>
    </div>
  );
}

export function DataPrivacyCard() {
  const [dialogOpen, setDialogOpen] = useState(false);

  const exportData = async () => {
    try {
      await exportUserData();
    } catch (error) {
      window.alert(`Export failed: ${failureText(error, "unknown error")}`);
    }
  };

  return (
    <div className="card p-5">
      <div className="mb-3 flex items-center gap-2 font-display text-[14px] font-bold">
        <ShieldCheck size={14} className="text-vintral-green" />
        Data &amp; Privacy
      </div>
      <div className="flex flex-col gap-2">
        <ActionRow
          Icon={Upload}
          onClick={() => window.alert("Server import will be available when the import sheet ports to Windows.")}
        >
          Import servers from other apps
        </ActionRow>
        <ActionRow Icon={Download} onClick={() => void exportData()}>
          Export all data as JSON
        </ActionRow>
        <ActionRow
          Icon={Trash2}
          onClick={() => {
            clearLocalCache();
            window.alert("Local cache cleared. Reload to re-sync.");
          }}
        >
          Clear local cache
        </ActionRow>
        <div className="my-2 border-t border-vintral-border" />
        <button
          type="button"
          onClick={() => setDialogOpen(true)}
          className="flex items-center gap-2 rounded px-2 py-1.5 text-left text-[12px] font-bold text-vintral-red hover:bg-vintral-red/5"
        >
          <CircleAlert size={13} />
          Delete Account
        </button>
        <div className="text-[10px] text-vintral-faint">
          Permanently deletes your account and all synced data from Vintral Cloud. This action cannot be undone.
        </div>
      </div>
      {dialogOpen && <DeleteDialog onClose={() => setDialogOpen(false)} />}
    </div>
  );
}
