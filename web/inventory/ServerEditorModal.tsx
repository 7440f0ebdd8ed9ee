// The one dialog in which a server is added or edited.
import { useEffect, useId, useState, type ReactNode } from "react";
import { motion } from "motion/react";
import { KeyRound, Lock, Server as ServerIcon, X } from "lucide-react";
import { useAppStore } from "../shell/store";
import { refusalOf, useCloudRefusals } from "../cloud/refusals";
import { CONNECTION_TYPE_OPTIONS, ENVIRONMENT_OPTIONS } from "./editorOptions";
import type { Server } from "./records";
import { saveServer } from "./saveServer";
import {
  canSave,
  formFromServer,
  portForConnectionType,
  portFromInput,
  type ServerForm,
} from "./serverForm";

export interface ServerEditorModalProps {
  isOpen: boolean;
  onClose: () => void;
  /** The server to edit; absent to add a new one. */
  editServer?: Server;
}

const CHIP = "rounded border px-3 py-1.5 font-mono text-[11px] transition-colors";
const CHIP_ACTIVE = "border-[var(--border-green)] bg-[var(--green-dim)] text-green";
const CHIP_IDLE = "border-border bg-card text-muted hover:text-[var(--text)]";

function Field({ label, htmlFor, children }: { label: string; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      {htmlFor ? (
        <label htmlFor={htmlFor} className="text-vintral-label uppercase">
          {label}
        </label>
      ) : (
        <span className="text-vintral-label uppercase">{label}</span>
      )}
      {children}
    </div>
  );
}

export function ServerEditorModal({ isOpen, onClose, editServer }: ServerEditorModalProps) {
  const groups = useAppStore((state) => state.groups);
  const [form, setForm] = useState<ServerForm>(() => formFromServer(editServer, groups));
  const [saving, setSaving] = useState(false);
  // The credential store's text when the password of the saved record could not be stored.
  const [passwordFailure, setPasswordFailure] = useState<string | null>(null);
  const ids = useId();
  const editing = editServer !== undefined;

  // A fresh form each time the dialog opens or another server is put in it. Keyed on the server's
  // id rather than the record, so a sync that replaces the record does not wipe what is being typed.
  const editId = editServer?.id;
  useEffect(() => {
    if (isOpen) setForm(formFromServer(editServer, useAppStore.getState().groups));
    setPasswordFailure(null);
  }, [isOpen, editId]);
  const refusal = useCloudRefusals((state) => (editId ? refusalOf(state.refusals, "server", editId) : null));

  if (!isOpen) return null;

  const update = (changes: Partial<ServerForm>) => setForm((current) => ({ ...current, ...changes }));
  const saveDisabled = !canSave(form) || saving;

  async function handleSave() {
    if (!canSave(form)) return;
    setSaving(true);
    const { passwordFailure: failure } = await saveServer(form, editServer, () => crypto.randomUUID());
    // The typed password is not kept once it has been handed to the credential store.
    setForm((current) => ({ ...current, password: "" }));
    setSaving(false);
    // The server is saved either way; the dialog stays to say that its password was not.
    if (failure !== null) setPasswordFailure(failure);
    else onClose();
  }

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/70"
      onClick={onClose}
      data-testid="server-editor-backdrop"
    >
      <motion.div
        role="dialog"
        aria-modal="true"
        aria-labelledby={`${ids}-title`}
        className="flex w-full max-w-[448px] flex-col rounded-lg border border-border bg-panel shadow-2xl"
        initial={{ opacity: 0, scale: 0.95, y: 20 }}
        animate={{ opacity: 1, scale: 1, y: 0 }}
        transition={{ type: "spring", damping: 25, stiffness: 300 }}
        onClick={(event) => event.stopPropagation()}
      >
        <header className="flex items-center justify-between border-b border-border px-5 py-4">
          <div className="flex items-center gap-2">
            <ServerIcon size={16} className="text-green" aria-hidden="true" />
            <h2 id={`${ids}-title`} className="font-display text-sm font-semibold text-[var(--text)]">
              {editing ? "Edit Server" : "Add Server"}
            </h2>
          </div>
          <button type="button" aria-label="Close" className="text-muted hover:text-[var(--text)]" onClick={onClose}>
            <X size={16} />
          </button>
        </header>

        <div className="flex max-h-[60vh] flex-col gap-4 overflow-y-auto px-5 py-4">
          {refusal && (
            <p role="alert" className="font-mono text-[11px] text-red">
              The cloud refused the last save: {refusal}
            </p>
          )}
          <Field label="Connection Type">
            <div className="flex gap-2" role="group" aria-label="Connection Type">
              {CONNECTION_TYPE_OPTIONS.map((option) => (
                <button
                  key={option.value}
                  type="button"
                  aria-pressed={form.connectionType === option.value}
                  className={`${CHIP} ${form.connectionType === option.value ? CHIP_ACTIVE : CHIP_IDLE}`}
                  onClick={() => update({ connectionType: option.value, port: portForConnectionType(option.value) })}
                >
                  {option.label}
                </button>
              ))}
            </div>
          </Field>

          <Field label="Server Name" htmlFor={`${ids}-name`}>
            <input
              id={`${ids}-name`}
              className="form-input"
              placeholder="e.g. web-prod-01"
              value={form.name}
              onChange={(event) => update({ name: event.target.value })}
            />
          </Field>

          <div className="flex gap-3">
            <div className="flex-1">
              <Field label="Host / IP" htmlFor={`${ids}-host`}>
                <input
                  id={`${ids}-host`}
                  className="form-input"
                  placeholder="10.0.1.10"
                  value={form.host}
                  onChange={(event) => update({ host: event.target.value })}
                />
              </Field>
            </div>
            <div className="w-20">
              <Field label="Port" htmlFor={`${ids}-port`}>
                <input
                  id={`${ids}-port`}
                  type="number"
                  className="form-input"
                  value={form.port}
                  onChange={(event) => update({ port: portFromInput(event.target.value) })}
                />
              </Field>
            </div>
          </div>

          <Field label="Username" htmlFor={`${ids}-username`}>
            <input
              id={`${ids}-username`}
              className="form-input"
              placeholder="root"
              value={form.username}
              onChange={(event) => update({ username: event.target.value })}
            />
          </Field>

          {form.connectionType === "ssh" && (
            <Field label="Authentication">
              <div className="flex gap-2" role="group" aria-label="Authentication">
                {(
                  [
                    { value: "password", label: "Password", icon: <Lock size={11} aria-hidden="true" /> },
                    { value: "key", label: "SSH Key", icon: <KeyRound size={11} aria-hidden="true" /> },
                  ] as const
                ).map((option) => (
                  <button
                    key={option.value}
                    type="button"
                    aria-pressed={form.authMethod === option.value}
                    className={`${CHIP} flex items-center gap-1.5 ${form.authMethod === option.value ? CHIP_ACTIVE : CHIP_IDLE}`}
                    onClick={() => update({ authMethod: option.value })}
                  >
                    {option.icon}
                    {option.label}
                  </button>
                ))}
              </div>
            </Field>
          )}

          {form.connectionType === "ssh" && form.authMethod === "password" && (
            <Field label="Password" htmlFor={`${ids}-password`}>
              <input
                id={`${ids}-password`}
                type="password"
                autoComplete="new-password"
                className="form-input"
                placeholder="••••••••"
                value={form.password}
                onChange={(event) => update({ password: event.target.value })}
              />
            </Field>
          )}

          <Field label="Environment">
            <div className="flex flex-wrap gap-2" role="group" aria-label="Environment">
              {ENVIRONMENT_OPTIONS.map((option) => {
                const active = form.environment === option.value;
                return (
                  <button
                    key={option.value}
                    type="button"
                    aria-pressed={active}
                    className={`${CHIP} ${active ? "" : "border-border bg-card text-muted"}`}
                    style={
                      active
                        ? {
                            color: option.colour,
                            borderColor: option.colour,
                            background: `color-mix(in srgb, ${option.colour} 13%, transparent)`,
                          }
                        : undefined
                    }
                    onClick={() => update({ environment: option.value })}
                  >
                    {option.label}
                  </button>
                );
              })}
            </div>
          </Field>

          {groups.length > 0 && (
            <Field label="Group" htmlFor={`${ids}-group`}>
              <select
                id={`${ids}-group`}
                className="form-input"
                value={form.groupId}
                onChange={(event) => update({ groupId: event.target.value })}
              >
                <option value="">No Group</option>
                {groups.map((group) => (
                  <option key={group.id} value={group.id}>
                    {group.name}
                  </option>
                ))}
              </select>
            </Field>
          )}

          <Field label="Notes" htmlFor={`${ids}-notes`}>
            <textarea
              id={`${ids}-notes`}
              rows={2}
              className="form-input resize-y"
              placeholder="Optional notes..."
              value={form.notes}
              onChange={(event) => update({ notes: event.target.value })}
            />
          </Field>
        </div>

        {passwordFailure !== null && (
          <p role="alert" className="border-t border-border px-5 py-3 font-mono text-[11px] text-red">
            The server was saved, but its password was not: {passwordFailure}
          </p>
        )}

        <footer className="flex justify-end gap-2 border-t border-border px-5 py-3">
          <button
            type="button"
            className="rounded border border-border px-4 py-1.5 font-mono text-xs text-muted hover:text-[var(--text)]"
            onClick={onClose}
          >
            {passwordFailure !== null ? "Close" : "Cancel"}
          </button>
          {passwordFailure === null && (
          <button
            type="button"
            disabled={saveDisabled}
            className={`rounded px-4 py-1.5 font-mono text-xs font-bold ${
              !canSave(form)
                ? "cursor-not-allowed bg-[var(--bg-card)] text-faint"
                : "bg-green text-black disabled:opacity-60"
            }`}
            onClick={() => void handleSave()}
          >
            {saving ? "Saving..." : editing ? "Update Server" : "Add Server"}
          </button>
          )}
        </footer>
      </motion.div>
    </div>
  );
}
