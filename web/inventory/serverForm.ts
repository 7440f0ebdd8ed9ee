// The server editor's form: its start values and the record a save builds from it.
import {
  CONNECTION_TYPE_OPTIONS,
  DEFAULT_SSH_PORT,
  ENVIRONMENT_OPTIONS,
  FALLBACK_SERVER_COLOUR,
} from "./editorOptions";
import type { AuthMethod, ConnectionType, Environment, Server, ServerGroup } from "./records";

export interface ServerForm {
  name: string;
  host: string;
  port: number;
  username: string;
  authMethod: AuthMethod;
  password: string;
  environment: Environment;
  connectionType: ConnectionType;
  /** Id of the chosen group; "" for none. */
  groupId: string;
  notes: string;
}

export const EMPTY_FORM: ServerForm = {
  name: "",
  host: "",
  port: DEFAULT_SSH_PORT,
  username: "",
  authMethod: "password",
  password: "",
  environment: "other",
  connectionType: "ssh",
  groupId: "",
  notes: "",
};

/** The form for `server` (edit) or the defaults (add). The password is never loaded. */
export function formFromServer(server: Server | undefined, groups: readonly ServerGroup[]): ServerForm {
  if (!server) return { ...EMPTY_FORM };
  const legacyGroup = server.group ? groups.find((group) => group.name === server.group) : undefined;
  return {
    name: server.name,
    host: server.host,
    port: server.port || DEFAULT_SSH_PORT,
    username: server.username,
    authMethod: server.authMethod,
    password: "",
    environment: server.environment,
    connectionType: server.connectionType,
    groupId: server.groupId ?? legacyGroup?.id ?? "",
    notes: server.notes ?? "",
  };
}

/** The whole number at the start of the port field's text; 22 when there is none or it is 0. */
export function portFromInput(text: string): number {
  const port = Number.parseInt(text, 10);
  return Number.isNaN(port) || port === 0 ? DEFAULT_SSH_PORT : port;
}

export function portForConnectionType(type: ConnectionType): number {
  return CONNECTION_TYPE_OPTIONS.find((option) => option.value === type)?.port ?? DEFAULT_SSH_PORT;
}

export function colourForEnvironment(environment: Environment): string {
  return ENVIRONMENT_OPTIONS.find((option) => option.value === environment)?.colour ?? FALLBACK_SERVER_COLOUR;
}

export function canSave(form: ServerForm): boolean {
  return form.name.trim() !== "" && form.host.trim() !== "";
}

/** Whether saving this form stores a password in the credential store. */
export function passwordToStore(form: ServerForm): string | null {
  return form.connectionType === "ssh" && form.authMethod === "password" && form.password !== "" ? form.password : null;
}

/**
 * The record a save produces. Editing starts from the existing record (as the store holds it at
 * the moment of saving) and overwrites only what the form holds, so fields the form does not show
 * (private key id, VNC and RDP ports, mosh, tags, order) survive. Display and cloud bookkeeping
 * fields are never carried into a save. Choosing a group (or none) always drops the legacy group name.
 */
export function recordFromForm(form: ServerForm, existing: Server | undefined, newId: () => string): Server {
  const base: Server = existing ?? {
    id: newId(),
    name: "",
    host: "",
    port: DEFAULT_SSH_PORT,
    username: "",
    authMethod: "password",
    environment: "other",
    colour: FALLBACK_SERVER_COLOUR,
    tags: [],
    orderIndex: 0,
    connectionType: "ssh",
    useMosh: false,
    status: "offline",
    cpuUsage: 0,
    os: "Linux",
    isConnected: false,
  };
  const {
    groupId: _oldGroupId,
    group: _legacyGroup,
    notes: _oldNotes,
    userId: _userId,
    updatedAt: _updatedAt,
    ...kept
  } = base;
  const record: Server = {
    ...kept,
    status: "offline",
    cpuUsage: 0,
    os: "Linux",
    isConnected: false,
    name: form.name.trim(),
    host: form.host.trim(),
    port: form.port,
    username: form.username.trim(),
    authMethod: form.connectionType === "ssh" ? form.authMethod : "password",
    environment: form.environment,
    colour: colourForEnvironment(form.environment),
    connectionType: form.connectionType,
  };
  if (form.groupId !== "") record.groupId = form.groupId;
  if (form.notes !== "") record.notes = form.notes;
  return record;
}
