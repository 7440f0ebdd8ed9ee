// The tools whose files the import dialog reads, in the order it offers them.
export type ImportSourceId = "mobaxterm" | "termius" | "iterm2" | "mremoteng" | "sshConfig" | "vintralJSON";

export interface ImportSource {
  id: ImportSourceId;
  label: string;
  fileLabel: string;
  /** The file picker's filter. */
  accept: string;
}

export const IMPORT_SOURCES: readonly ImportSource[] = [
  { id: "mobaxterm", label: "MobaXterm", fileLabel: "MobaXterm Sessions (.mxtsessions)", accept: ".mxtsessions,.txt,text/plain" },
  { id: "termius", label: "Termius", fileLabel: "Termius CSV Export (.csv)", accept: ".csv,text/csv,text/plain" },
  { id: "iterm2", label: "iTerm2", fileLabel: "iTerm2 Profiles (.json / .plist)", accept: ".json,.plist,application/json" },
  { id: "mremoteng", label: "mRemoteNG", fileLabel: "mRemoteNG Connections (.xml)", accept: ".xml,application/xml,text/xml" },
  { id: "sshConfig", label: "SSH Config", fileLabel: "SSH Config File (config)", accept: ".config,.txt,text/plain,*/*" },
  { id: "vintralJSON", label: "Vintral JSON", fileLabel: "Vintral Export (.json)", accept: ".json,application/json" },
];
