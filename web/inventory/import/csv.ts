/**
 * Rows of comma-separated cells. Quotes switch quoting on and off and are never kept, so a doubled
 * quote leaves nothing; inside quotes commas and line breaks are kept. Carriage returns outside
 * quotes are dropped; rows whose cells are all empty are dropped.
 */
export function readCsvRows(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = "";
  let cellStarted = false;
  let quoted = false;
  const endCell = () => {
    row.push(cell);
    cell = "";
    cellStarted = false;
  };
  const endRow = () => {
    if (row.some((value) => value !== "")) rows.push(row);
    row = [];
  };
  for (const char of text) {
    if (quoted) {
      if (char === '"') quoted = false;
      else cell += char;
      continue;
    }
    if (char === '"') {
      quoted = true;
      cellStarted = true;
    } else if (char === ",") endCell();
    else if (char === "\r") continue;
    else if (char === "\n") {
      endCell();
      endRow();
    } else {
      cell += char;
      cellStarted = true;
    }
  }
  if (cellStarted || cell !== "") endCell();
  if (row.length > 0) endRow();
  return rows;
}
