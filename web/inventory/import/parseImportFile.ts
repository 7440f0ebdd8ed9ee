// Reads a picked file as text and runs the chosen source's parser.
import { parseExportJson } from "./exportJson";
import { FORMAT_NOT_RECOGNISED, ImportFormatError, type ImportResult } from "./importResult";
import type { ImportSourceId } from "./importSources";
import { parseITerm2 } from "./iterm2";
import { parseMobaXterm } from "./mobaxterm";
import { parseMremoteng } from "./mremoteng";
import { parseSshConfig } from "./sshConfig";
import { parseTermiusCsv } from "./termius";

/** Connection lists are small; a larger file is no such list and is not read into memory. */
export const MAX_IMPORT_FILE_BYTES = 5 * 1024 * 1024;

export const PARSERS: Record<ImportSourceId, (text: string) => ImportResult> = {
  mobaxterm: parseMobaXterm,
  termius: parseTermiusCsv,
  iterm2: parseITerm2,
  mremoteng: parseMremoteng,
  sshConfig: parseSshConfig,
  vintralJSON: parseExportJson,
};

/** The file's text: UTF-16 when it starts with a UTF-16 byte-order mark, else UTF-8 (its mark dropped). */
export function decodeImportText(bytes: Uint8Array): string {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder("utf-16le").decode(bytes);
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder("utf-16be").decode(bytes);
  return new TextDecoder("utf-8").decode(bytes);
}

/** The file's bytes; through a FileReader where the Blob cannot hand them out itself. */
function readBytes(file: Blob): Promise<ArrayBuffer> {
  if (typeof file.arrayBuffer === "function") return file.arrayBuffer();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.onerror = () => reject(reader.error ?? new Error("The file could not be read"));
    reader.readAsArrayBuffer(file);
  });
}

export async function parseImportFile(source: ImportSourceId, file: Blob): Promise<ImportResult> {
  if (file.size > MAX_IMPORT_FILE_BYTES) throw new ImportFormatError(FORMAT_NOT_RECOGNISED);
  const text = decodeImportText(new Uint8Array(await readBytes(file)));
  return PARSERS[source](text);
}
