/** Lines split at line feeds, a carriage return before one dropped, each trimmed. */
export function trimmedLines(text: string): string[] {
  return text.split("\n").map((line) => line.replace(/\r$/, "").trim());
}
