// Property lists (XML) as plain values: dicts become objects, arrays lists.
import { parseXml } from "./xml";

export type PlistValue = string | number | boolean | PlistValue[] | { [key: string]: PlistValue };

export function plistValue(element: Element): PlistValue {
  switch (element.tagName) {
    case "string":
      return element.textContent ?? "";
    case "integer":
      return Number.parseInt(element.textContent ?? "", 10);
    case "real":
      return Number.parseFloat(element.textContent ?? "");
    case "true":
      return true;
    case "false":
      return false;
    case "array":
      return Array.from(element.children, plistValue);
    case "dict":
      return plistDictToObject(element);
    default:
      return element.textContent ?? "";
  }
}

/** Children taken two at a time: a `key` element and the value it names. */
export function plistDictToObject(element: Element): { [key: string]: PlistValue } {
  const object: { [key: string]: PlistValue } = {};
  const children = Array.from(element.children);
  for (let i = 0; i < children.length; i += 2) {
    const key = children[i]!;
    const value = children[i + 1];
    if (key.tagName !== "key" || value === undefined) continue;
    object[key.textContent ?? ""] = plistValue(value);
  }
  return object;
}

/** Every dict in the document that names a profile and its command; null when there is none. */
export function parsePlistProfiles(text: string): { [key: string]: PlistValue }[] | null {
  if (!text.includes("<plist")) return null;
  const document = parseXml(text);
  if (!document) return null;
  const profiles = Array.from(document.getElementsByTagName("dict"), plistDictToObject).filter(
    (dict) => typeof dict.Name === "string" && typeof dict.Command === "string",
  );
  return profiles.length > 0 ? profiles : null;
}
