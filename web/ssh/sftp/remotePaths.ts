import type { FileEntry } from "./fileEntry";

function parts(path: string): string[] {
  return path.split("/").filter((part) => part !== "");
}

/** The folder above `path`: "/var/log/" gives "/var", "/var" gives "/", and "/" stays "/". */
export function parentPath(path: string): string {
  return "/" + parts(path).slice(0, -1).join("/");
}

export interface PathCrumb {
  name: string;
  path: string;
}

/** One crumb per folder of `path`, each leading to that folder. */
export function pathCrumbs(path: string): PathCrumb[] {
  const names = parts(path);
  return names.map((name, i) => ({ name, path: "/" + names.slice(0, i + 1).join("/") }));
}

const collator = new Intl.Collator();

/** Folders first, then everything else, each group by name in the user's collation order. */
export function sortEntries(entries: readonly FileEntry[]): FileEntry[] {
  return [...entries].sort((a, b) => Number(b.is_dir) - Number(a.is_dir) || collator.compare(a.name, b.name));
}
