/** One entry of an `sftp_list` answer. */
export interface FileEntry {
  /** As the server sent it; bytes that are not UTF-8 arrive as U+FFFD. */
  name: string;
  path: string;
  size: number;
  is_dir: boolean;
  /** Octal permission bits, e.g. "644"; "0" when the server sent none. */
  permissions: string;
  /** Seconds since the Unix epoch; 0 when the server sent none. */
  modified: number;
}
