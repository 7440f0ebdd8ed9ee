// XML through the web view's own parser. Entity declarations are refused before parsing, so a
// file cannot make the parser expand entities without limit or reach outside the file.
const ENTITY_DECLARATION = /<!ENTITY/i;

/** The parsed document, or null when the text is not well-formed XML or declares entities. */
export function parseXml(text: string): Document | null {
  if (ENTITY_DECLARATION.test(text)) return null;
  let document: Document;
  try {
    document = new DOMParser().parseFromString(text, "application/xml");
  } catch {
    return null;
  }
  if (document.getElementsByTagName("parsererror").length > 0 || !document.documentElement) return null;
  return document;
}

export function hasEntityDeclaration(text: string): boolean {
  return ENTITY_DECLARATION.test(text);
}
